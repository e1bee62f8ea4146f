# JUCE from the system package, and the codec libraries its audio-format module links against.
find_package (JUCE CONFIG REQUIRED)
find_package (PkgConfig REQUIRED)
pkg_check_modules (FLAC REQUIRED IMPORTED_TARGET flac)
# libsndfile: the renderer reads its inputs through it.
pkg_check_modules (SNDFILE REQUIRED IMPORTED_TARGET sndfile)
