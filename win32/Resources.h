// Resource numbers of the Win32 window's pictures, shared by the program's resource script
// (app/ratemend.rc.in) and the window that loads them.
#pragma once

// The bitmap buttons' 24 x 24 pictures on their key-colour background.
#define RM_IDB_SELALL 201
#define RM_IDB_SELEMPTY 202
#define RM_IDB_SELINVERT 203
