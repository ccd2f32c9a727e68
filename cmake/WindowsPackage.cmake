# The program's folder on Windows: Ratemend.exe with Qt's libraries and plugins beside it
# (windeployqt) and the compiler's runtime, packed as a ZIP by CPack:
#   cmake --install build --prefix dist      (a folder to copy to a workstation)
#   cmake --build build --target package     (Ratemend-<version>-win32.zip or -win64.zip)
# fbclient.dll is not packed: the workstation's own Firebird client is used, and it must have
# the program's bitness (a 32-bit build for a 32-bit fbclient.dll).
install(TARGETS Ratemend RUNTIME DESTINATION .)

# Qt's own tool, from the bin folder of the Qt that the build uses.
find_program(RATEMEND_WINDEPLOYQT windeployqt HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}"
             REQUIRED)
install(CODE "
  execute_process(
    COMMAND \"${RATEMEND_WINDEPLOYQT}\" --no-translations --compiler-runtime
            --no-system-d3d-compiler --no-opengl-sw
            \"\${CMAKE_INSTALL_PREFIX}/$<TARGET_FILE_NAME:Ratemend>\"
    COMMAND_ERROR_IS_FATAL ANY)")
if(MSVC)
  # The Visual C++ runtime DLLs beside the program.
  set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION .)
  include(InstallRequiredSystemLibraries)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Ratemend)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(CPACK_PACKAGE_FILE_NAME "Ratemend-${PROJECT_VERSION}-win32")
else()
  set(CPACK_PACKAGE_FILE_NAME "Ratemend-${PROJECT_VERSION}-win64")
endif()
include(CPack)
