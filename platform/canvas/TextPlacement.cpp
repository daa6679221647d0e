// Display order through ICU's bidirectional algorithm and Arabic joining
// through its shaping of letters into presentation forms.
#include "platform/canvas/TextPlacement.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/ushape.h>

#include <algorithm>

namespace {
// Looks at one UTF-16 unit at a time, so a character beyond the BMP is recognised by its high half
// alone. The marks, embeddings and isolates that steer direction count too, since they need
// reordering even among left-to-right letters.
bool IsRightToLeftUnit(char16_t C) {
    return (C >= 0x0590 && C <= 0x08FF) || (C >= 0xFB1D && C <= 0xFDFF) || (C >= 0xFE70 && C <= 0xFEFC) ||
           C == 0x200E || C == 0x200F || (C >= 0x202A && C <= 0x202E) || (C >= 0x2066 && C <= 0x2069) ||
           // The high halves of the right-to-left scripts beyond the BMP.
           C == 0xD802 || C == 0xD803 || C == 0xD83A || C == 0xD83B;
}

bool IsArabicLetterUnit(char16_t C) {
    return (C >= 0x0600 && C <= 0x06FF) || (C >= 0x0750 && C <= 0x077F) || (C >= 0x08A0 && C <= 0x08FF);
}
} // namespace

bool TextNeedsPlacement(std::u16string_view Text) {
    return std::any_of(Text.begin(), Text.end(), IsRightToLeftUnit);
}

// Shaped starts as a copy of Text, so each return of false leaves it usable. Text has to be in
// reading order, before any reordering, as the letters are joined to their logical neighbours.
bool ShapeText(std::u16string_view Text, std::u16string& Shaped) {
    Shaped.assign(Text);
    if (std::none_of(Text.begin(), Text.end(), IsArabicLetterUnit)) return false;
    UErrorCode error = U_ZERO_ERROR;
    std::u16string out(Text.size(), u'\0');
    const int32_t n = u_shapeArabic(
        reinterpret_cast<const UChar*>(Text.data()), int32_t(Text.size()),
        reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
        U_SHAPE_LETTERS_SHAPE | U_SHAPE_LENGTH_FIXED_SPACES_NEAR | U_SHAPE_TEXT_DIRECTION_LOGICAL, &error);
    // Callers rely on unit i of Shaped standing for unit i of Text, so a result of another length
    // is dropped.
    if (U_FAILURE(error) || n != int32_t(Text.size())) return false;
    // The cell a ligature took over becomes a space; it is left empty.
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i] == u' ' && Text[i] != u' ') out[i] = EmptyCell;
    Shaped = std::move(out);
    return true;
}

std::u16string UnshapedText(std::u16string_view Text) {
    if (std::none_of(Text.begin(), Text.end(), [](char16_t C) { return C >= 0xFB50 && C <= 0xFEFC; }))
        return std::u16string(Text);
    UErrorCode error = U_ZERO_ERROR;
    // A lam-alef ligature grows from one unit to two, so twice the length always suffices; n then
    // trims the rest.
    std::u16string out(Text.size() * 2, u'\0');
    const int32_t n = u_shapeArabic(reinterpret_cast<const UChar*>(Text.data()), int32_t(Text.size()),
                                    reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                                    U_SHAPE_LETTERS_UNSHAPE | U_SHAPE_LENGTH_GROW_SHRINK, &error);
    if (U_FAILURE(error)) return std::u16string(Text);
    out.resize(std::size_t(n));
    return out;
}

void DisplayOrder(std::u16string_view Text, bool RightToLeftReading, std::vector<int>& Order,
                  std::vector<uint8_t>& Levels) {
    const int32_t n = int32_t(Text.size());
    // Identity order and the base level go in first, and stay as the answer if ICU fails at any
    // step below.
    Order.resize(std::size_t(n));
    Levels.assign(std::size_t(n), RightToLeftReading ? 1 : 0);
    for (int32_t j = 0; j < n; ++j)
        Order[std::size_t(j)] = j;
    if (n == 0) return;
    UErrorCode error = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(n, 0, &error);
    if (!bidi) return;
    ubidi_setPara(bidi, reinterpret_cast<const UChar*>(Text.data()), n, RightToLeftReading ? 1 : 0, nullptr,
                  &error);
    std::vector<int32_t> map(static_cast<std::size_t>(n));
    if (U_SUCCESS(error)) ubidi_getVisualMap(bidi, map.data(), &error);
    // The levels belong to bidi, so they are copied out before ubidi_close.
    const UBiDiLevel* levels = U_SUCCESS(error) ? ubidi_getLevels(bidi, &error) : nullptr;
    if (U_SUCCESS(error) && levels) {
        for (int32_t j = 0; j < n; ++j) {
            Order[std::size_t(j)] = map[std::size_t(j)];
            Levels[std::size_t(j)] = levels[j];
        }
        // A surrogate pair reversed with its run keeps its own order.
        for (int32_t j = 0; j + 1 < n; ++j) {
            const int32_t a = Order[std::size_t(j)], b = Order[std::size_t(j + 1)];
            // A pair at units 3 and 4 in a reversed run arrives as 4, 3 and is put back to 3, 4;
            // the extra ++j steps past it. Levels needs no such swap, being indexed by unit and
            // not by cell.
            if (a == b + 1 && U16_IS_LEAD(Text[std::size_t(b)]) && U16_IS_TRAIL(Text[std::size_t(a)]))
                std::swap(Order[std::size_t(j)], Order[std::size_t(j + 1)]), ++j;
        }
    }
    ubidi_close(bidi);
}

char16_t MirroredChar(char16_t Ch) {
    const UChar32 mirror = u_charMirror(Ch);
    // A character without a mirror image comes back from ICU as itself; a mirror too large for one
    // unit is given up for Ch.
    return mirror <= 0xFFFF ? char16_t(mirror) : Ch;
}
