# What the plug-in declares to an AAX host, kept in one place so that a build with an AAX SDK
# and the tests read the same values (the tests check the generated header).
set (OLVEX_AAX_PACKAGE_NAME "T73 Olvex")
set (OLVEX_AAX_PLUGIN_NAME "T73 Olvex")
set (OLVEX_AAX_MANUFACTURER "Verndale")
# The package version as AAX reads it: 0xMMmmpp from the project's version.
math (EXPR OLVEX_AAX_PACKAGE_VERSION
      "(${PROJECT_VERSION_MAJOR} << 16) + (${PROJECT_VERSION_MINOR} << 8) + ${PROJECT_VERSION_PATCH}"
      OUTPUT_FORMAT HEXADECIMAL)
set (OLVEX_AAX_CATEGORY 0x202)
set (OLVEX_AAX_INPUT_PORT "T73 Olvex")
set (OLVEX_AAX_OUTPUT_PORT "T73 Olvex Out")
set (OLVEX_AAX_LATENCY 3)
set (OLVEX_AAX_METER_PARAMETER "Gain Reduction")
# The same values juce_add_plugin in Plugin.cmake is given (the tests compare them with the
# JucePlugin_* definitions the AAX wrapper reads).
set (OLVEX_AAX_IDENTIFIER "${OLVEX_BUNDLE_ID}")
set (OLVEX_AAX_MANUFACTURER_CODE "${OLVEX_MANUFACTURER_CODE}")
set (OLVEX_AAX_PRODUCT_CODE "${OLVEX_PLUGIN_CODE}")

configure_file ("${CMAKE_CURRENT_SOURCE_DIR}/cmake/AaxDeclarations.h.in"
                "${CMAKE_CURRENT_BINARY_DIR}/generated/AaxDeclarations.h" @ONLY)
target_include_directories (T73Olvex PUBLIC "${CMAKE_CURRENT_BINARY_DIR}/generated")
