// Rows of a dataset: the field descriptions read from the output message's metadata, and one
// fetched message converted into values (integers, scaled numbers, floats, text, dates as text,
// blobs read whole).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "data/fb/internal/Rows.h"

namespace rm::fb::detail {

using namespace Firebird;

namespace {

// Character set ids of the server (the headers do not name them).
constexpr unsigned kCharSetOctets = 1;
constexpr unsigned kCharSetUnicodeFss = 3;
constexpr unsigned kCharSetUtf8 = 4;

FieldType TypeOf(const Column& c) {
    switch (c.type) {
        case SQL_SHORT:
            return c.scale < 0 ? FieldType::Numeric : FieldType::SmallInt;
        case SQL_LONG:
            return c.scale < 0 ? FieldType::Numeric : FieldType::Integer;
        case SQL_INT64:
            return c.scale < 0 ? FieldType::Numeric : FieldType::BigInt;
        case SQL_BOOLEAN:
            return FieldType::SmallInt;
        case SQL_FLOAT:
            return FieldType::Float;
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            return FieldType::Double;
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
        case SQL_TIMESTAMP:
            return FieldType::DateTime;
        case SQL_BLOB:
            return FieldType::Blob;
        default:
            return FieldType::Text;
    }
}

// A date, a time or a timestamp as text ("dd.mm.yyyy", "hh:mm:ss", "dd.mm.yyyy hh:mm:ss") in
// out; returns its length.
std::size_t DateTimeText(const Column& c, const unsigned char* p, IUtil* util, char (&out)[40]) {
    unsigned y = 0, mo = 0, dd = 0, h = 0, mi = 0, s = 0, fr = 0;
    ISC_DATE date = 0;
    ISC_TIME time = 0;
    if (c.type == SQL_TYPE_DATE) {
        std::memcpy(&date, p, sizeof date);
    } else if (c.type == SQL_TYPE_TIME) {
        std::memcpy(&time, p, sizeof time);
    } else {
        std::memcpy(&date, p, sizeof date);
        std::memcpy(&time, p + sizeof date, sizeof time);
    }
    int len = 0;
    if (c.type != SQL_TYPE_TIME) {
        util->decodeDate(date, &y, &mo, &dd);
    }
    if (c.type != SQL_TYPE_DATE) {
        util->decodeTime(time, &h, &mi, &s, &fr);
    }
    if (c.type == SQL_TYPE_DATE) {
        len = std::snprintf(out, sizeof out, "%02u.%02u.%04u", dd, mo, y);
    } else if (c.type == SQL_TYPE_TIME) {
        len = std::snprintf(out, sizeof out, "%02u:%02u:%02u", h, mi, s);
    } else {
        len = std::snprintf(out, sizeof out, "%02u.%02u.%04u %02u:%02u:%02u", dd, mo, y, h, mi, s);
    }
    return static_cast<std::size_t>(std::max(len, 0));
}

template <typename T>
T Read(const unsigned char* p) {
    T x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

// A VARCHAR's text where it lies: its length, then its bytes.
std::string_view VaryingText(const unsigned char* p) {
    return {reinterpret_cast<const char*>(p + 2), Read<std::uint16_t>(p)};
}

}  // namespace

void RowLayout::Describe(IMessageMetadata* m, Status& st) {
    const unsigned n = m->getCount(&st);
    std::vector<FieldDef> newFields;
    std::vector<Column> newColumns;
    auto taken = [&newFields](const std::string& x) {
        return std::any_of(newFields.begin(), newFields.end(),
                           [&](const FieldDef& e) { return e.name == x; });
    };
    for (unsigned i = 0; i < n; ++i) {
        Column c;
        c.type = m->getType(&st, i) & ~1u;
        c.scale = m->getScale(&st, i);
        c.length = m->getLength(&st, i);
        c.charSet = m->getCharSet(&st, i);
        c.offset = m->getOffset(&st, i);
        c.nullOffset = m->getNullOffset(&st, i);
        FieldDef f;
        const char* alias = m->getAlias(&st, i);
        std::string name = alias && *alias ? alias : m->getField(&st, i);
        if (taken(name)) {
            for (int k = 1;; ++k) {
                if (!taken(name + std::to_string(k))) {
                    name += std::to_string(k);
                    break;
                }
            }
        }
        f.name = std::move(name);
        f.required = !m->isNullable(&st, i);
        f.type = TypeOf(c);
        if (f.type == FieldType::Text) {
            const unsigned bytesPerChar = c.charSet == kCharSetUtf8         ? 4
                                          : c.charSet == kCharSetUnicodeFss ? 3
                                                                            : 1;
            f.size = static_cast<int>(c.length / bytesPerChar);
        }
        f.scale = c.scale < 0 ? -c.scale : 0;
        newFields.push_back(std::move(f));
        newColumns.push_back(c);
    }
    buffer.assign(m->getMessageLength(&st), 0);
    message = buffer.data();
    fields = std::move(newFields);
    columns = std::move(newColumns);
    fTexts.assign(columns.size(), {});
}

[[gnu::always_inline]] inline ValueView RowLayout::Decode(std::size_t i, const unsigned char* buf,
                                                          std::string& text, const Client& client,
                                                          BlobSource& blobs) const {
    const Column& c = columns[i];
    if (Read<std::int16_t>(buf + c.nullOffset)) {
        return {};
    }
    const unsigned char* p = buf + c.offset;
    auto integer = [&c](std::int64_t x) -> ValueView {
        if (c.scale < 0) {
            // One division by an exact power of ten: 7 at scale -2 reads as 0.07 exactly as the
            // literal does, not a bit off as repeated divisions would make it.
            static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                                 1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                                                 1e14, 1e15, 1e16, 1e17, 1e18};
            const int digits = std::min(-c.scale, 18);
            return static_cast<double>(x) / kPowers[digits];
        }
        return x;
    };
    switch (c.type) {
        case SQL_SHORT:
            return integer(Read<std::int16_t>(p));
        case SQL_LONG:
            return integer(Read<std::int32_t>(p));
        case SQL_INT64:
            return integer(Read<std::int64_t>(p));
        case SQL_BOOLEAN:
            return static_cast<std::int64_t>(*p != 0);
        case SQL_FLOAT:
            return static_cast<double>(Read<float>(p));
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            return Read<double>(p);
        case SQL_TEXT: {
            std::size_t n = c.length;
            if (c.charSet != kCharSetOctets) {  // CHAR padding goes, except for binary text
                while (n > 0 && p[n - 1] == ' ') {
                    --n;
                }
            }
            return std::string_view(reinterpret_cast<const char*>(p), n);
        }
        case SQL_VARYING:
            return VaryingText(p);
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
        case SQL_TIMESTAMP: {
            char made[40];
            text.assign(made, DateTimeText(c, p, client.util, made));
            return std::string_view(text);
        }
        case SQL_BLOB:
            text = blobs.ReadBlob(Read<ISC_QUAD>(p));
            return std::string_view(text);
        default:
            return {};
    }
}

void RowLayout::ConvertViews(std::vector<ValueView>& row, const Client& client, BlobSource& blobs,
                             const std::vector<unsigned char>& wanted) const {
    // Once per fetched row of lists of a million goods: the loops are kept tight.
    const std::size_t n = columns.size();
    if (row.size() != n) {
        row.resize(n);
    }
    ValueView* out = row.data();
    if (wanted.size() != n) {
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = Decode(i, message, fTexts[i], client, blobs);
        }
        return;
    }
    // The columns not wanted were made empty when the flags were set and stay so.
    for (std::size_t i = 0; i < n; ++i) {
        if (wanted[i] != 0) {
            out[i] = Decode(i, message, fTexts[i], client, blobs);
        }
    }
}

bool RowLayout::MadeText(std::size_t column) const {
    switch (columns[column].type) {
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
        case SQL_TIMESTAMP:
        case SQL_BLOB:
            return true;
        default:
            return false;
    }
}

void RowLayout::ConvertColumns(ColumnViews& out, const unsigned char* first, std::size_t rows,
                               std::size_t stride, const Client& client, BlobSource& blobs,
                               const std::vector<unsigned char>& wanted) const {
    // Once per batch of fetched messages of lists of a million goods: each column in one loop.
    const std::size_t n = columns.size();
    const std::size_t length = buffer.size();
    out.rows = rows;
    out.stride = stride;
    if (out.values.size() != n * stride) {
        out.values.assign(n * stride, ValueView{});
    }
    // The columns not wanted were made empty when the flags were set (or out took this shape)
    // and stay so.
    for (std::size_t i = 0; i < n; ++i) {
        if (wanted.size() == n && wanted[i] == 0) {
            continue;
        }
        ValueView* column = out.values.data() + i * stride;
        if (MadeText(i)) {
            if (fColumnTexts.size() < n * stride) {
                fColumnTexts.resize(n * stride);
            }
            std::string* texts = fColumnTexts.data() + i * stride;
            for (std::size_t r = 0; r < rows; ++r) {
                column[r] = Decode(i, first + r * length, texts[r], client, blobs);
            }
            continue;
        }
        // What a goods list is made of (whole numbers, varying texts) read in loops of their
        // own, without Decode's choice for every value.
        const Column& c = columns[i];
        auto each = [&](auto read) {
            const unsigned char* m = first;
            for (std::size_t r = 0; r < rows; ++r, m += length) {
                column[r] = Read<std::int16_t>(m + c.nullOffset) ? ValueView{} : read(m + c.offset);
            }
        };
        if (c.type == SQL_LONG && c.scale == 0) {
            each([](const unsigned char* p) {
                return ValueView{std::int64_t{Read<std::int32_t>(p)}};
            });
        } else if (c.type == SQL_VARYING) {
            each([](const unsigned char* p) { return ValueView{VaryingText(p)}; });
        } else {
            std::string unused;
            for (std::size_t r = 0; r < rows; ++r) {
                column[r] = Decode(i, first + r * length, unused, client, blobs);
            }
        }
    }
}

void RowLayout::Convert(std::vector<Value>& row, const Client& client, BlobSource& blobs) const {
    row.resize(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ValueView v = Decode(i, message, fTexts[i], client, blobs);
        Value& out = row[i];
        if (const auto* text = std::get_if<std::string_view>(&v)) {
            if (auto* str = std::get_if<std::string>(&out)) {
                str->assign(text->data(), text->size());  // keeps the row's text storage
            } else {
                out.emplace<std::string>(*text);
            }
        } else {
            out = ValueOf(v);
        }
    }
}

}  // namespace rm::fb::detail
