# Libraries that back the platform layer, gathered in one interface target that every
# object library of the runtime links. Xerces-C is not among them: only the XML parser module
# links it (src/platform/markup/module), so that programs map it only when they read XML.
find_package(Threads REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
find_package(XercesC REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(Boost REQUIRED COMPONENTS context)
find_package(nlohmann_json REQUIRED)
find_package(ZLIB REQUIRED)
# Drawing: Cairo surfaces and regions, Pango text on fontconfig, and the picture codecs.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QZ_PAINT REQUIRED IMPORTED_TARGET cairo cairo-pdf pango pangocairo pangoft2 fontconfig)
# Styled text: the markup of span text, read by gumbo (its header; the library is opened at the
# first text read as HTML).
pkg_check_modules(QZ_GUMBO REQUIRED gumbo)
# Spell checking: the Hunspell client's dictionaries (its header; the library is opened with the
# first dictionary).
pkg_check_modules(QZ_HUNSPELL REQUIRED hunspell)
# ODBC: the unixODBC driver manager, called directly.
pkg_check_modules(QZ_ODBC REQUIRED IMPORTED_TARGET odbc)
# The SQL connector: PostgreSQL's protocol, through libpq (its header for platform/sql only; the
# library is opened at the first connection).
pkg_check_modules(QZ_PQ REQUIRED IMPORTED_TARGET libpq)
find_package(PNG REQUIRED)
# JPEG, GIF, TIFF and WebP: their headers; the libraries are opened at the first picture of
# their kind.
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
find_package(TIFF REQUIRED)
pkg_check_modules(QZ_WEBP REQUIRED IMPORTED_TARGET libwebp)
# JPEG 2000: libopenjp2's header only; the library is opened at the first JPEG 2000 picture.
pkg_check_modules(QZ_OPENJP2 REQUIRED libopenjp2)
# sd-bus: logind's sleep and wake signals (its header; libsystemd is opened at the first watch).
pkg_check_modules(QZ_SYSTEMD REQUIRED libsystemd)

# mimalloc takes the place of malloc in every program that links the runtime (the library names
# it among the programs' own dependencies, ahead of the C library, so the loader binds malloc,
# free and operator new to it for the whole process: ICU, Xerces, SQLite and every thread alike).
# The runtime makes and frees many small blocks while many more stay alive, which it serves in
# fewer instructions and touches less memory for. The sanitizers bring their own allocator.
option(QZ_MIMALLOC "Use mimalloc as the process allocator (not with QZ_SANITIZE)" ON)
if(QZ_MIMALLOC AND NOT QZ_SANITIZE)
  find_package(mimalloc 2.0 CONFIG REQUIRED)
  set(QZ_USE_MIMALLOC ON)
else()
  set(QZ_USE_MIMALLOC OFF)
endif()

add_library(qz_deps INTERFACE)
target_include_directories(qz_deps INTERFACE ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(qz_deps INTERFACE
  QZ_VERSION="${PROJECT_VERSION}")
target_link_libraries(qz_deps INTERFACE
  Threads::Threads ICU::uc ICU::i18n ICU::data SQLite::SQLite3
  Boost::context nlohmann_json::nlohmann_json ZLIB::ZLIB PkgConfig::QZ_PAINT PkgConfig::QZ_ODBC PNG::PNG ${CMAKE_DL_LIBS})
# The libraries opened at their first use are not linked: their headers only (libxcrypt's, for
# the password hashes, is in the system's folder).
target_include_directories(qz_deps SYSTEM INTERFACE ${JPEG_INCLUDE_DIRS} ${GIF_INCLUDE_DIRS} ${QZ_GUMBO_INCLUDE_DIRS} ${QZ_HUNSPELL_INCLUDE_DIRS})
# OpenSSL's headers for every object library; the runtime library itself links libssl for the
# HTTPS listener (src/CMakeLists.txt), and the digests still open libcrypto by name
# (platform/base/VChecksum.cpp), which then finds the one already mapped.
target_include_directories(qz_deps INTERFACE ${OPENSSL_INCLUDE_DIR})
