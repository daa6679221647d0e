// What the writer, the reader and the reader of earlier streams share.
#pragma once

#include <string_view>
#include <vector>

#include "platform/rtl/ComponentStreams.h"

namespace ComponentStreamsDetail {

constexpr std::string_view Signature("TPF0", 4);
constexpr std::string_view EarlierSignature("\xA7"
                                            "CS\x01",
                                            4);
// Children and nested objects deeper than this are refused; the writer
// refuses them too, so that it never writes what cannot be read.
constexpr int MaxDepth = 64;
constexpr std::size_t MaxSetBytes = sizeof(TSetValue);

// Type bytes of a value in the current form.
enum TValueType : uint8_t {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaFloat = 5,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,
    vaSet = 11,
    vaLString = 12,
    vaWString = 13,
    vaCollection = 14,
    vaInt64 = 15,
    vaObject = 16,
};

// Kinds of a TValueImage.
enum TValueKind : uint8_t {
    vkInteger = 1,
    vkFloat = 2,
    vkString = 3,
    vkWideString = 4,
    vkSet = 5,
    vkReference = 6,
    vkObject = 7,
    vkCollection = 8,
    vkIdent = 9,
    vkBinary = 10,
    vkList = 11,
};

// The defined properties of an object, its ancestors' classes first.
void CollectDefined(TObject* O, TFiler& Filer);
bool IsOrdinal(TTypeKind Kind);
bool IsBooleanType(const TTypeInfo* T);
// Splits "A.B.C" into its parts; empty parts make it invalid (empty result).
std::vector<AnsiString> SplitPath(const AnsiString& Path);

// A stream of the earlier form, parsed whole.
TComponentImage ParseEarlier(std::string_view Bytes);

} // namespace ComponentStreamsDetail

struct TComponentImage {
    AnsiString ClassName;
    std::vector<TPropImage> Props;
    std::vector<TComponentImage> Children;
};
