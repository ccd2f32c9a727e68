# rm_add_windows_resources(target): the program's icon, button pictures, version information and
# manifest (app/ratemend.rc.in, app/ratemend.ico, win32/glyphs/, app/ratemend.manifest) compiled
# into a Windows target. The manifest asks for the invoker's rights, the version 6 common
# controls and the system's pixel density.
function(rm_add_windows_resources target)
  if(NOT WIN32)
    return()
  endif()
  set(RATEMEND_ICON ${PROJECT_SOURCE_DIR}/app/ratemend.ico)
  set(RATEMEND_MANIFEST ${PROJECT_SOURCE_DIR}/app/ratemend.manifest)
  set(RATEMEND_GLYPHS ${PROJECT_SOURCE_DIR}/win32/glyphs)
  set(rc ${CMAKE_BINARY_DIR}/resources/ratemend.rc)
  configure_file(${PROJECT_SOURCE_DIR}/app/ratemend.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${RATEMEND_ICON} ${RATEMEND_MANIFEST}
               ${RATEMEND_GLYPHS}/selall.bmp ${RATEMEND_GLYPHS}/selempty.bmp
               ${RATEMEND_GLYPHS}/selinvert.bmp)
  if(MSVC)
    # The MSVC linker writes a manifest of its own and merges this one into it.
    target_sources(${target} PRIVATE ${RATEMEND_MANIFEST})
  else()
    set_property(SOURCE ${rc} APPEND PROPERTY COMPILE_DEFINITIONS RATEMEND_EMBED_MANIFEST)
  endif()
endfunction()
