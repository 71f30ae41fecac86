# Files compiled into the program: the Noto fonts (the four CJK faces cut down
# to the characters the translations use) and THIRD_PARTY_LICENSES.txt,
# gathered from the installed packages. The bytes are pulled in with the
# assembler's .incbin from a small generated source file, which compiles in a
# moment however large the fonts are.

find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(HOKI_HB_SUBSET hb-subset REQUIRED)  # package libharfbuzz-bin

set(HOKI_NOTO_DIR "/usr/share/fonts/truetype/noto" CACHE PATH
  "Folder with the Noto Sans TrueType fonts (Debian: fonts-noto-core)")
set(HOKI_NOTO_CJK "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc" CACHE FILEPATH
  "Noto Sans CJK collection (Debian: fonts-noto-cjk)")

set(HOKI_ASSETS_DIR ${CMAKE_SOURCE_DIR}/assets)
set(HOKI_EMBED_OUT ${CMAKE_BINARY_DIR}/generated/embedded)

# --- CJK subsets -------------------------------------------------------------
# The code point list is regenerated whenever a translation or the language
# table changes; the script rewrites it only when its content changes.
set(HOKI_CJK_CHARS ${HOKI_EMBED_OUT}/cjk_chars.txt)
file(GLOB HOKI_CJK_TEXTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/i18n/texts/*.txt)
add_custom_command(
  OUTPUT ${HOKI_CJK_CHARS}
  COMMAND ${Python3_EXECUTABLE} ${HOKI_ASSETS_DIR}/cjk_chars.py
          --texts ${CMAKE_SOURCE_DIR}/src/i18n/texts
          --languages ${CMAKE_SOURCE_DIR}/src/i18n/languages.txt
          --output ${HOKI_CJK_CHARS}
  DEPENDS ${HOKI_ASSETS_DIR}/cjk_chars.py ${CMAKE_SOURCE_DIR}/src/i18n/languages.txt ${HOKI_CJK_TEXTS}
  COMMENT "Listing the characters the CJK fonts must keep"
  VERBATIM)

if(NOT EXISTS ${HOKI_NOTO_CJK})
  message(FATAL_ERROR "Noto Sans CJK not found at ${HOKI_NOTO_CJK} (install fonts-noto-cjk)")
endif()
set(HOKI_CJK_FONTS "")
foreach(region JP KR SC TC)
  # The face index is looked up by name, so a reordered collection still
  # yields the right regional glyph forms.
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${HOKI_ASSETS_DIR}/ttc_face.py ${HOKI_NOTO_CJK} "Noto Sans CJK ${region}"
    OUTPUT_VARIABLE index OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${HOKI_NOTO_CJK} has no face \"Noto Sans CJK ${region}\"")
  endif()
  set(out ${HOKI_EMBED_OUT}/NotoSansCJK${region}-Sub-Regular.otf)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${HOKI_HB_SUBSET} --font-file=${HOKI_NOTO_CJK} --face-index=${index}
            --unicodes-file=${HOKI_CJK_CHARS} --output-file=${out}
    DEPENDS ${HOKI_CJK_CHARS} ${HOKI_NOTO_CJK}
    COMMENT "Subsetting Noto Sans CJK ${region} (face ${index})"
    VERBATIM)
  list(APPEND HOKI_CJK_FONTS ${out})
endforeach()

# --- Licence texts -------------------------------------------------------------
# One entry per library the program links and per font family it embeds.
set(HOKI_SDL3_LICENSE "")
if(DEFINED SDL3_DIR)
  get_filename_component(sdl_prefix "${SDL3_DIR}/../../.." ABSOLUTE)
  if(EXISTS "${sdl_prefix}/share/licenses/SDL3/LICENSE.txt")
    set(HOKI_SDL3_LICENSE "${sdl_prefix}/share/licenses/SDL3/LICENSE.txt")
  endif()
endif()
if(NOT HOKI_SDL3_LICENSE)
  foreach(candidate /usr/share/doc/libsdl3-0/copyright /usr/share/licenses/SDL3/LICENSE.txt)
    if(EXISTS ${candidate})
      set(HOKI_SDL3_LICENSE ${candidate})
      break()
    endif()
  endforeach()
endif()
if(NOT HOKI_SDL3_LICENSE)
  message(FATAL_ERROR "SDL3 licence file not found (looked in the SDL3 prefix and /usr/share/doc/libsdl3-0)")
endif()

set(HOKI_LICENSE_COMPONENTS
  "SDL3 ${SDL3_VERSION} (windows, input, audio)=${HOKI_SDL3_LICENSE}"
  "libarchive (archive reading and tar writing)=/usr/share/doc/libarchive13/copyright"
  "zlib (deflate)=/usr/share/doc/zlib1g/copyright"
  "bzip2 (libbz2)=/usr/share/doc/libbz2-1.0/copyright"
  "libdivsufsort (block sorting of bzip2 packing)=/usr/share/doc/libdivsufsort3/copyright"
  "XZ Utils (liblzma)=/usr/share/doc/liblzma5/copyright"
  "Zstandard (libzstd)=/usr/share/doc/libzstd1/copyright"
  "LZ4 (liblz4)=/usr/share/doc/liblz4-1/copyright"
  "OpenSSL (libcrypto)=/usr/share/doc/libssl3/copyright"
  "libsodium=/usr/share/doc/libsodium23/copyright"
  "uchardet (code pages of ZIP names)=/usr/share/doc/libuchardet0/copyright"
  "FreeType=/usr/share/doc/libfreetype6/copyright"
  "HarfBuzz=/usr/share/doc/libharfbuzz0b/copyright"
  "GNU FriBidi=/usr/share/doc/libfribidi0/copyright"
  "Cairo=/usr/share/doc/libcairo2/copyright"
  "Noto Sans fonts=/usr/share/doc/fonts-noto-core/copyright"
  "Noto Sans CJK fonts=/usr/share/doc/fonts-noto-cjk/copyright")
set(HOKI_LICENSE_FILES "")
foreach(component ${HOKI_LICENSE_COMPONENTS})
  string(REGEX REPLACE "^[^=]*=" "" path "${component}")
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "Licence file missing: ${path} (is the package installed?)")
  endif()
  list(APPEND HOKI_LICENSE_FILES ${path})
endforeach()
set(HOKI_LICENSES_TXT ${HOKI_EMBED_OUT}/THIRD_PARTY_LICENSES.txt)
add_custom_command(
  OUTPUT ${HOKI_LICENSES_TXT}
  COMMAND ${Python3_EXECUTABLE} ${HOKI_ASSETS_DIR}/gather_licenses.py
          --output ${HOKI_LICENSES_TXT} ${HOKI_LICENSE_COMPONENTS}
  DEPENDS ${HOKI_ASSETS_DIR}/gather_licenses.py ${HOKI_LICENSE_FILES}
  COMMENT "Gathering THIRD_PARTY_LICENSES.txt"
  VERBATIM)

# --- Embedding -----------------------------------------------------------------
# Order and names must match kAll in embedded.cpp; the symbol of a file is
# hoki_emb_ followed by its name with every non-alphanumeric character as _.
set(HOKI_NOTO_FACES
  NotoSans-Bold NotoSans-Regular NotoSansArabic-Regular NotoSansArmenian-Regular
  NotoSansBengali-Regular)
set(HOKI_NOTO_FACES_2
  NotoSansDevanagari-Regular NotoSansEthiopic-Regular NotoSansGeorgian-Regular
  NotoSansGujarati-Regular NotoSansGurmukhi-Regular NotoSansHebrew-Regular
  NotoSansKannada-Regular NotoSansKhmer-Regular NotoSansLao-Regular
  NotoSansMalayalam-Regular NotoSansMyanmar-Regular NotoSansSinhala-Regular
  NotoSansTamil-Regular NotoSansTelugu-Regular NotoSansThai-Regular)
set(HOKI_EMBED_FILES "")
foreach(face ${HOKI_NOTO_FACES})
  list(APPEND HOKI_EMBED_FILES ${HOKI_NOTO_DIR}/${face}.ttf)
endforeach()
list(APPEND HOKI_EMBED_FILES ${HOKI_CJK_FONTS})
foreach(face ${HOKI_NOTO_FACES_2})
  list(APPEND HOKI_EMBED_FILES ${HOKI_NOTO_DIR}/${face}.ttf)
endforeach()
list(APPEND HOKI_EMBED_FILES ${HOKI_LICENSES_TXT})

set(HOKI_EMBED_ASM "")
foreach(path ${HOKI_EMBED_FILES})
  if(NOT path MATCHES "^${CMAKE_BINARY_DIR}/" AND NOT EXISTS ${path})
    message(FATAL_ERROR "Font to embed not found: ${path} (install fonts-noto-core)")
  endif()
  if(path MATCHES "[\"\\\\]")
    message(FATAL_ERROR "Cannot embed a file whose path contains a quote or backslash: ${path}")
  endif()
  get_filename_component(name ${path} NAME)
  string(MAKE_C_IDENTIFIER "hoki_emb_${name}" sym)
  string(APPEND HOKI_EMBED_ASM
    "    \".globl ${sym}_begin\\n\"\n"
    "    \".globl ${sym}_end\\n\"\n"
    "    \".balign 16\\n\"\n"
    "    \"${sym}_begin:\\n\"\n"
    "    \".incbin \\\"${path}\\\"\\n\"\n"
    "    \"${sym}_end:\\n\"\n")
endforeach()
set(HOKI_EMBED_CPP ${CMAKE_BINARY_DIR}/generated/embedded_blobs.cpp)
file(CONFIGURE OUTPUT ${HOKI_EMBED_CPP} CONTENT
"// Generated by src/draw/module.cmake: the embedded files as read-only data.
__asm__(
    \".pushsection .rodata.hoki_embedded,\\\"a\\\",@progbits\\n\"
@HOKI_EMBED_ASM@    \".byte 0\\n\"
    \".popsection\\n\");
" @ONLY)
target_sources(hoki_core PRIVATE ${HOKI_EMBED_CPP})
# The object must be rebuilt whenever an embedded file changes; naming the
# generated files here also makes the build produce them first.
set_source_files_properties(${HOKI_EMBED_CPP} PROPERTIES OBJECT_DEPENDS "${HOKI_EMBED_FILES}")

# --- Benchmark (not built by default) ------------------------------------------
if(EXISTS ${CMAKE_SOURCE_DIR}/bench/text_bench.cpp)
  add_executable(text_bench EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/text_bench.cpp)
  target_compile_options(text_bench PRIVATE -Wall -Wextra)
  target_link_libraries(text_bench PRIVATE hoki_core)
endif()
