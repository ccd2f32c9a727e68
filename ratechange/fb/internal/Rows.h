// How a dataset's rows come from the server: the columns of the prepared statement's output
// message, the field descriptions made from them, and the conversion of one fetched message
// into a row of values.
#pragma once

#include <firebird/Interface.h>

#include <string>
#include <vector>

#include "Library.h"
#include "Status.h"
#include "Value.h"

namespace rm::fb::detail {

// Reads the text of a blob column of the current row.
class BlobSource {
  public:
    virtual std::string ReadBlob(ISC_QUAD id) = 0;

  protected:
    ~BlobSource() = default;
};

struct Column {
    unsigned type = 0;  // SQL_* with the nullable bit cleared
    int scale = 0;
    unsigned length = 0;
    unsigned charSet = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

struct RowLayout {
    std::vector<FieldDef> fields;
    std::vector<Column> columns;
    std::vector<unsigned char> buffer;  // one fetched message

    // Reads the output description: fields named by their aliases, a name already taken gets
    // the first free number (NdsID1).
    void Describe(Firebird::IMessageMetadata* meta, Status& st);
    // The message in buffer as values, one per column; row keeps its text storage when it can.
    void Convert(std::vector<Value>& row, const Client& client, BlobSource& blobs) const;
};

}  // namespace rm::fb::detail
