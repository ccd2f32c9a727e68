// A thin data-access layer over the Firebird client library's OO API: one connection,
// transactions with fixed parameter blocks, datasets (prepared query, cursor, buffered rows,
// fields by name) and a statement that commits after each execution. One header a class under
// fb/; this one brings them all.
//
// The client library is loaded by file name at the first Open() of a connection, never at
// start-up; a failed load is retried at the next Open(). Every failure reported by the
// library or the server raises EFIBInterBaseError; a failed load raises EOSError.
#pragma once

#include "data/fb/AutoCommitStatement.h"
#include "data/fb/Database.h"
#include "data/fb/Dataset.h"
#include "data/fb/ParameterText.h"
#include "data/fb/Transaction.h"
