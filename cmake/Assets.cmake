# Data carried inside the plug-in: the two theme fonts and the fallback face for the symbols they
# lack. The bytes are embedded unchanged and reach the code as BinaryData::<file name>.
juce_add_binary_data (OlvexAssets
    HEADER_NAME OlvexBinaryData.h
    NAMESPACE OlvexBinaryData
    SOURCES
        ${CMAKE_CURRENT_SOURCE_DIR}/resources/fonts/VT323_400Regular.ttf
        ${CMAKE_CURRENT_SOURCE_DIR}/resources/fonts/ShareTechMono_400Regular.ttf
        ${CMAKE_CURRENT_SOURCE_DIR}/resources/fonts/DejaVuSans-Subset.ttf)

set_target_properties (OlvexAssets PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries (T73Olvex PUBLIC OlvexAssets)
