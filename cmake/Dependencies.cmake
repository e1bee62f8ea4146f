# JUCE from the system package, and the codec libraries its audio-format module links against.
find_package (JUCE CONFIG REQUIRED)
find_package (PkgConfig REQUIRED)
pkg_check_modules (FLAC REQUIRED IMPORTED_TARGET flac)
