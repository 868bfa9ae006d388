# Payload resources: payload_rc.py checks file.lst and writes the resource script that embeds
# every listed file. It runs when the build is configured, so a bad payload stops the build
# before anything is compiled, with the offending line named. It runs again at the start of every
# build (the target <name>_content), reading the folder as it is then: what differs from what the
# tree last embedded, decided by the files' sizes and SHA-256 and never by their dates, is
# embedded again. The checksum table that the setup program checks its payload against is made
# then too, from the files as embedded.
#
# No file of the payload folder is named in the build's own files: CMake's lists would split a
# path at a ';', and make and the shell would read a '$', a '`' or a quote in it. The folder's
# path reaches payload_rc.py as one argument of its configure step, which keeps it as data
# (settings.json) for the build step; the resource script names links of the build tree.

# The setup program's own resource scripts. Their named RCDATA resources (the licence texts) share
# one resource type with the payload: payload_rc.py counts them with it and keeps the payload off
# their names.
set(T42_PROGRAM_RC "${CMAKE_SOURCE_DIR}/setup/_setup.rc" "${CMAKE_SOURCE_DIR}/forms/art/art.rc"
                   "${CMAKE_SOURCE_DIR}/forms/licence/licence.rc")

# t42_payload(<name> <payload folder> [NO_PROGRAM_FILES] [REPLACE <manifest line> <file> ...]
#             [DEPENDS <target> ...] [REMOVE_ON_REFUSAL <file> ...]):
# makes the object library <name> with the payload's resources; linking it also puts its
# payload_version.h on the include path. REPLACE embeds a built file (made by the DEPENDS
# targets) for a manifest line instead of the folder's own file. NO_PROGRAM_FILES is for a
# payload that no setup program carries (the benchmarks'): it need not hold the files that the
# language rules rename and the shortcuts start. The payload as embedded is the
# folder in the target property T42_PAYLOAD_FILES: file.lst and links to every listed file; the
# named RCDATA resources the linked program must hold are listed in the file T42_RCDATA_NAMES.
# REMOVE_ON_REFUSAL names programs that carry the payload: a build that refuses the payload (one
# changed since the configure) removes them, so no program of an earlier payload is left.
function(t42_payload name payload_dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "NO_PROGRAM_FILES" "" "REPLACE;DEPENDS;REMOVE_ON_REFUSAL")
  set(out "${CMAKE_BINARY_DIR}/${name}")
  file(MAKE_DIRECTORY "${out}")
  set(replace_args)
  if(arg_NO_PROGRAM_FILES)
    list(APPEND replace_args --no-program-files)
  endif()
  foreach(rc IN LISTS T42_PROGRAM_RC)
    list(APPEND replace_args --program-rc "${rc}")
  endforeach()
  while(arg_REPLACE)
    list(POP_FRONT arg_REPLACE line file)
    list(APPEND replace_args --replace "${line}=${file}")
  endwhile()
  foreach(program IN LISTS arg_REMOVE_ON_REFUSAL)
    list(APPEND replace_args --remove-on-refusal "${program}")
  endforeach()
  execute_process(
    COMMAND "${PYTHON3}" "${CMAKE_SOURCE_DIR}/cmake/payload_rc.py" ${replace_args} "${payload_dir}" "${out}"
    RESULT_VARIABLE failed ERROR_VARIABLE message)
  if(failed)
    message(FATAL_ERROR "The payload in ${payload_dir} cannot be built:\n${message}")
  endif()
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               "${CMAKE_SOURCE_DIR}/cmake/payload_rc.py" ${T42_PROGRAM_RC})
  # Runs at every build, before the resource script is compiled; rewrites content.txt and
  # checksums.bin only when what they hold changes, so an unchanged payload compiles nothing.
  add_custom_target(${name}_content
    COMMAND "${PYTHON3}" "${CMAKE_SOURCE_DIR}/cmake/payload_rc.py" --embed "${out}"
    BYPRODUCTS "${out}/content.txt" "${out}/checksums.bin"
    COMMENT "Payload ${name}: what differs from the last build, by content" VERBATIM)
  if(arg_DEPENDS)
    add_dependencies(${name}_content ${arg_DEPENDS})
  endif()
  set_source_files_properties("${out}/payload.rc" PROPERTIES
    OBJECT_DEPENDS "${out}/content.txt;${out}/checksums.bin;${CMAKE_SOURCE_DIR}/cmake/payload_rc.py")
  add_library(${name} OBJECT "${out}/payload.rc")
  add_dependencies(${name} ${name}_content)
  target_include_directories(${name} INTERFACE "${out}")
  set_target_properties(${name} PROPERTIES T42_PAYLOAD_FILES "${out}/files" T42_RCDATA_NAMES "${out}/rcdata_names.txt")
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
