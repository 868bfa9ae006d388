# Payload resources: payload_rc.py checks file.lst and writes the resource script that embeds
# every listed file. It runs when the build is configured, so a bad payload stops the build
# before anything is compiled, with the offending line named; a change to file.lst or to any
# payload file configures again.

# t42_payload(<name> <payload folder>): makes the object library <name> with the payload's
# resources; linking it also puts its payload_version.h on the include path.
function(t42_payload name payload_dir)
  set(out "${CMAKE_BINARY_DIR}/${name}")
  file(MAKE_DIRECTORY "${out}")
  execute_process(
    COMMAND "${PYTHON3}" "${CMAKE_SOURCE_DIR}/cmake/payload_rc.py" "${payload_dir}" "${out}"
    RESULT_VARIABLE failed ERROR_VARIABLE message)
  if(failed)
    message(FATAL_ERROR "The payload in ${payload_dir} cannot be built:\n${message}")
  endif()
  file(STRINGS "${out}/payload_deps.txt" deps)
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               "${CMAKE_SOURCE_DIR}/cmake/payload_rc.py" "${payload_dir}/file.lst" ${deps})
  set_source_files_properties("${out}/payload.rc" PROPERTIES OBJECT_DEPENDS "${deps}")
  add_library(${name} OBJECT "${out}/payload.rc")
  target_include_directories(${name} INTERFACE "${out}")
endfunction()
