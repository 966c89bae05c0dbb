find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# Debian's JUCE carries no FLAC or Ogg code of its own: the module links the
# system codecs, or it fails to load in a host.
pkg_check_modules(LUMBRANT_CODECS REQUIRED IMPORTED_TARGET flac vorbisfile vorbisenc vorbis ogg)

# URL reads (only the update check makes any) go through libcurl, which JUCE
# opens when the first one starts: linked, it would map about 25 more libraries
# (TLS, Kerberos, LDAP, SSH, ...) into every host that loads the module. Only
# its headers are used at build time.
pkg_check_modules(LUMBRANT_CURL REQUIRED libcurl)

# JUCE's own FFT is a plain radix-2 fallback on Linux; FFTW (single precision)
# makes key detection several times faster, which indexing a library feels.
pkg_check_modules(LUMBRANT_FFTW REQUIRED IMPORTED_TARGET fftw3f)
