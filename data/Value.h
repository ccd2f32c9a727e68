// Field values and field descriptions shared by the datasets and the in-memory goods list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rm {

// Null, an integer (any exact integer type of the server), a floating-point number
// (also scaled NUMERIC/DECIMAL), or text (UTF-8; date/time values come as text too).
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

enum class FieldType { Integer, SmallInt, BigInt, Float, Double, Numeric, Text, DateTime, Blob };

inline bool IsIntegerType(FieldType t) {
    return t == FieldType::Integer || t == FieldType::SmallInt || t == FieldType::BigInt;
}

inline bool IsFloatType(FieldType t) {
    return t == FieldType::Float || t == FieldType::Double || t == FieldType::Numeric;
}

struct FieldDef {
    std::string name;  // column alias, made unique ("NdsID", "NdsID1")
    FieldType type = FieldType::Text;
    int size = 0;           // characters for text, 0 otherwise
    int scale = 0;          // digits after the point for Numeric
    bool required = false;  // NOT NULL
};

inline bool IsNull(const Value& v) {
    return std::holds_alternative<std::monostate>(v);
}

// A value read where it lies (a fetched message, the goods list's row store) without a copy:
// the same four kinds, text as a view. A view is valid until its owner changes or moves on.
using ValueView = std::variant<std::monostate, std::int64_t, double, std::string_view>;

ValueView ViewOf(const Value& v);
Value ValueOf(const ValueView& v);

inline bool IsNull(const ValueView& v) {
    return std::holds_alternative<std::monostate>(v);
}

// Several rows read where they lie, column by column: column c's value of row r is
// values[c * stride + r], r < rows. A load copies a column of many rows in one tight loop
// instead of every column of each row in turn.
struct ColumnViews {
    std::size_t rows = 0;
    std::size_t stride = 0;  // rows <= stride
    std::vector<ValueView> values;
    const ValueView* Column(std::size_t c) const { return values.data() + c * stride; }
};

// Integer reading as the goods list and datasets do it: null -> 0, double truncated,
// text parsed as a decimal integer (0 when it does not convert).
std::int64_t ValueAsInt64(const Value& v);
std::int64_t ValueAsInt64(const ValueView& v);
// A key read exactly: true and the value when it is a whole number that fits 64 bits (an
// integer, a floating-point or scaled value without a fraction, or decimal text); false for an
// empty value and for anything a plain integer reading would have to cut or round.
bool ExactInt64(const ValueView& v, std::int64_t& out);
// Text reading: null -> "", numbers in decimal.
std::string ValueAsString(const Value& v);
std::string ValueAsString(const ValueView& v);

}  // namespace rm
