# The program's folder on Windows: Ratemend.exe alone (statically linked: it needs only Windows'
# own DLLs and, at the first connect, the workstation's fbclient.dll, which is never packed).
# scripts/package-windows.sh makes the ZIP and the installer from it.
install(TARGETS Ratemend RUNTIME DESTINATION .)
