# Translation tables: gen_tables.py checks every texts file against English and
# writes the C++ tables into the build tree.

set(HOKI_HOMEPAGE "https://hoppelkiste.example/" CACHE STRING
  "Web address of the maker shown in the About window (placeholder: .example is reserved)")
option(HOKI_I18N_ALLOW_MISSING
  "Development only: build even when a language has no texts file (it gets the English texts)" OFF)

find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(HOKI_I18N_DIR ${CMAKE_CURRENT_LIST_DIR})
set(HOKI_I18N_OUT ${CMAKE_BINARY_DIR}/generated/i18n_tables.cpp)

# Every texts file is a dependency; a new or removed file reruns CMake through
# CONFIGURE_DEPENDS, and a language without file is reported by the generator.
file(GLOB HOKI_I18N_TEXTS CONFIGURE_DEPENDS ${HOKI_I18N_DIR}/texts/*.txt)
# A removed file leaves no newer input behind; this list (rewritten only when it
# changes) makes the tables follow.
set(HOKI_I18N_LIST ${CMAKE_BINARY_DIR}/generated/i18n_texts.list)
list(JOIN HOKI_I18N_TEXTS "\n" HOKI_I18N_LIST_NEW)
set(HOKI_I18N_LIST_OLD "")
if(EXISTS ${HOKI_I18N_LIST})
  file(READ ${HOKI_I18N_LIST} HOKI_I18N_LIST_OLD)
endif()
if(NOT HOKI_I18N_LIST_OLD STREQUAL HOKI_I18N_LIST_NEW)
  file(WRITE ${HOKI_I18N_LIST} "${HOKI_I18N_LIST_NEW}")
endif()

set(HOKI_I18N_ARGS
  --texts ${HOKI_I18N_DIR}/texts
  --languages ${HOKI_I18N_DIR}/languages.txt
  --homepage ${HOKI_HOMEPAGE}
  --output ${HOKI_I18N_OUT})
if(HOKI_I18N_ALLOW_MISSING)
  list(APPEND HOKI_I18N_ARGS --allow-missing)
endif()

add_custom_command(
  OUTPUT ${HOKI_I18N_OUT}
  COMMAND ${Python3_EXECUTABLE} ${HOKI_I18N_DIR}/gen_tables.py ${HOKI_I18N_ARGS}
  DEPENDS
    ${HOKI_I18N_DIR}/gen_tables.py
    ${HOKI_I18N_DIR}/languages.txt
    ${HOKI_I18N_DIR}/i18n_data.h
    ${HOKI_I18N_LIST}
    ${HOKI_I18N_TEXTS}
  COMMENT "Checking translations and generating the i18n tables"
  VERBATIM)

target_sources(hoki_core PRIVATE ${HOKI_I18N_OUT})

# The About overlay shows the same web address as the texts.
target_compile_definitions(hoki_core PUBLIC HOKI_HOMEPAGE="${HOKI_HOMEPAGE}")
