# Payload resources: payload_rc.py checks file.lst and writes the resource script that embeds
# every listed file. It runs when the build is configured, so a bad payload stops the build
# before anything is compiled, with the offending line named; a change to file.lst configures
# again, and a change to a payload file compiles the resources again. The checksum table that the
# setup program checks its payload against is made at build time, from the files as embedded.

# The setup program's own resource scripts. Their named RCDATA resources (the licence texts) share
# one resource type with the payload: payload_rc.py counts them with it and keeps the payload off
# their names.
set(T42_PROGRAM_RC "${CMAKE_SOURCE_DIR}/setup/_setup.rc" "${CMAKE_SOURCE_DIR}/forms/art/art.rc"
                   "${CMAKE_SOURCE_DIR}/forms/licence/licence.rc")

# t42_payload(<name> <payload folder> [NO_PROGRAM_FILES] [REPLACE <manifest line> <file> ...]
#             [DEPENDS <target> ...]):
# makes the object library <name> with the payload's resources; linking it also puts its
# payload_version.h on the include path. REPLACE embeds a built file (made by the DEPENDS
# targets) for a manifest line instead of the folder's own file. NO_PROGRAM_FILES is for a
# payload that no setup program carries (the benchmarks'): it need not hold the files that the
# language rules rename and the shortcuts start. The payload as embedded is the
# folder in the target property T42_PAYLOAD_FILES: file.lst and links to every listed file; the
# named RCDATA resources the linked program must hold are listed in the file T42_RCDATA_NAMES.
function(t42_payload name payload_dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "NO_PROGRAM_FILES" "" "REPLACE;DEPENDS")
  set(out "${CMAKE_BINARY_DIR}/${name}")
  file(MAKE_DIRECTORY "${out}")
  set(replace_args)
  set(built)
  if(arg_NO_PROGRAM_FILES)
    list(APPEND replace_args --no-program-files)
  endif()
  foreach(rc IN LISTS T42_PROGRAM_RC)
    list(APPEND replace_args --program-rc "${rc}")
  endforeach()
  while(arg_REPLACE)
    list(POP_FRONT arg_REPLACE line file)
    list(APPEND replace_args --replace "${line}=${file}")
    list(APPEND built "${file}")
  endwhile()
  execute_process(
    COMMAND "${PYTHON3}" "${CMAKE_SOURCE_DIR}/cmake/payload_rc.py" ${replace_args} "${payload_dir}" "${out}"
    RESULT_VARIABLE failed ERROR_VARIABLE message)
  if(failed)
    message(FATAL_ERROR "The payload in ${payload_dir} cannot be built:\n${message}")
  endif()
  # The folder's files by the numbers of their links in stage/ (a dependency on a link is one on
  # its file): read as names, a name with a ';' or a '[' would split or join CMake's list.
  file(STRINGS "${out}/payload_deps.txt" deps REGEX "^[0-9]+$")
  list(TRANSFORM deps PREPEND "${out}/stage/")
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               "${CMAKE_SOURCE_DIR}/cmake/payload_rc.py" "${payload_dir}/file.lst" ${deps} ${T42_PROGRAM_RC})
  add_custom_command(OUTPUT "${out}/checksums.bin"
    COMMAND "${PYTHON3}" "${CMAKE_SOURCE_DIR}/cmake/payload_rc.py" --checksums "${out}"
    DEPENDS "${CMAKE_SOURCE_DIR}/cmake/payload_rc.py" "${payload_dir}/file.lst" ${deps} ${built}
    COMMENT "Checksums of the payload ${name}" VERBATIM)
  set_source_files_properties("${out}/payload.rc" PROPERTIES OBJECT_DEPENDS "${deps};${built};${out}/checksums.bin")
  add_library(${name} OBJECT "${out}/payload.rc" "${out}/checksums.bin")
  target_include_directories(${name} INTERFACE "${out}")
  set_target_properties(${name} PROPERTIES T42_PAYLOAD_FILES "${out}/files" T42_RCDATA_NAMES "${out}/rcdata_names.txt")
  if(arg_DEPENDS)
    add_dependencies(${name} ${arg_DEPENDS})
  endif()
endfunction()

# t42_sort_resources(<target>): after linking, puts the target's named resources in the order
# in which the Windows loader searches them (see sort_resources.py).
function(t42_sort_resources target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${PYTHON3}" "${CMAKE_SOURCE_DIR}/cmake/sort_resources.py" $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()

# t42_check_image(<target> [<payload object library>]): after linking, checks the program's image
# size and, with a payload, that its RCDATA type holds every name the build embedded; removes a
# program that fails (check_image.py).
function(t42_check_image target)
  set(names)
  if(ARGC GREATER 1)
    get_target_property(names ${ARGV1} T42_RCDATA_NAMES)
    if(NOT names)
      set(names)
    endif()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${PYTHON3}" "${CMAKE_SOURCE_DIR}/cmake/check_image.py" $<TARGET_FILE:${target}> ${names}
    VERBATIM)
endfunction()
