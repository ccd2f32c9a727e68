// How a dataset's rows come from the server: the columns of the prepared statement's output
// message, the field descriptions made from them, and the conversion of one fetched message
// into a row of values.
#pragma once

#include <firebird/Interface.h>

#include <string>
#include <vector>

#include "data/Value.h"
#include "data/fb/internal/Library.h"
#include "data/fb/internal/Status.h"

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
    // The message the conversions read: buffer's, or one of a batch fetched ahead.
    const unsigned char* message = nullptr;

    // Reads the output description: fields named by their aliases, a name already taken gets
    // the first free number (NdsID1).
    void Describe(Firebird::IMessageMetadata* meta, Status& st);
    // The current message as values, one per column; row keeps its text storage when it can.
    void Convert(std::vector<Value>& row, const Client& client, BlobSource& blobs) const;
    // The current message as views, one per column: texts are read where they lie in the
    // message (dates and blobs in a text of their column kept here), so nothing is allocated
    // per value. Valid until the next fetch or conversion. wanted, when not empty: one flag per
    // column; a column whose flag is 0 is not read and views as empty.
    void ConvertViews(std::vector<ValueView>& row, const Client& client, BlobSource& blobs,
                      const std::vector<unsigned char>& wanted) const;
    // `rows` messages lying one after the other from `first` as views, column by column, into
    // out (stride: `stride` >= rows); wanted as for ConvertViews. Valid until the next
    // conversion of several messages.
    void ConvertColumns(ColumnViews& out, const unsigned char* first, std::size_t rows,
                        std::size_t stride, const Client& client, BlobSource& blobs,
                        const std::vector<unsigned char>& wanted) const;

  private:
    // Column `column` of the message at buf; a date or a blob is made into text in `text`.
    ValueView Decode(std::size_t column, const unsigned char* buf, std::string& text,
                     const Client& client, BlobSource& blobs) const;
    // Whether a column's values are made into text of their own rather than read in place.
    bool MadeText(std::size_t column) const;
    mutable std::vector<std::string> fTexts;  // per column: a date or a blob as text
    // The same for ConvertColumns: per column and row, at column * stride + row.
    mutable std::vector<std::string> fColumnTexts;
};

}  // namespace rm::fb::detail
