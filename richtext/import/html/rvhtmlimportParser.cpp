// The HTML tokenizer: comments, tags with their attributes, and text with
// white space collapsed and character entities decoded.
#include <array>
#include <cctype>
#include <cstring>

#include "richtext/engine/text/RVCodePages.h"
#include "richtext/import/html/rvhtmlimport_p.h"

namespace {

// Splits HTML text into tokens, one for each call of Next. The character at FPosition decides the
// reader: "<!--" starts a comment, another "<" a tag, the rest is text up to the next "<" or just
// past a line feed. Each reader fills Token, sets TokenKind and moves FPosition past what it took,
// so repeated calls move through the text. LastWasSpace outlives a token, which lets blanks
// collapse across the tags between two pieces of text. Entities are decoded while text is read,
// into UTF-8 or the bytes of a code page. Finding the code page a document declares is separate
// and needs no parser object.
bool IsBlank(char C) {
    return C == ' ' || C == '\t' || C == '\n' || C == '\r';
}

// The character entities of ISO 8859-1, codes 161 to 255 in order.
constexpr std::array<const char*, 95> Latin1Entities = {
    "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",
    "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34",
    "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave",
    "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve",
    "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",
    "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",
    "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave", "uacute",
    "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// The code of a named entity, 0 for a name the table lacks.
char32_t EntityCode(const AnsiString& Name) {
    if (Name == "quot") return 34;
    if (Name == "amp") return 38;
    if (Name == "lt") return 60;
    if (Name == "gt") return 62;
    // A no-break space is read as an ordinary one, so that it wraps.
    if (Name == "nbsp") return 32;
    // The position in the table gives the code, so the order of the names must not change:
    // "eacute" is at index 72 and yields 233. The comparison is case-sensitive, since "Eacute" at
    // index 40 is 201, another letter.
    for (std::size_t i = 0; i < Latin1Entities.size(); ++i)
        if (Name == Latin1Entities[i]) return char32_t(161 + i);
    return 0;
}

// A numeric reference: decimal, or hexadecimal after "x". Not a number: 0;
// beyond Unicode: a value past it (digits stop counting there).
char32_t ReferenceCode(const AnsiString& Digits) {
    // The digits come without their "#": "x41" and "65" both give 65. An empty string, or "x"
    // alone, runs no loop step and gives 0.
    bool hex = !Digits.empty() && (Digits[0] == 'x' || Digits[0] == 'X');
    uint32_t value = 0;
    for (std::size_t i = hex ? 1 : 0; i < Digits.size(); ++i) {
        char c = Digits[i];
        int digit = c >= '0' && c <= '9'          ? c - '0'
                    : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                  : -1;
        if (digit < 0) return 0;
        value = value * (hex ? 16 : 10) + uint32_t(digit);
        // Checking after each digit keeps the value small enough that the next multiplication by
        // 16 cannot overflow 32 bits, however many digits follow.
        if (value > 0x10FFFF) return 0x110000;
    }
    return value;
}

// Writes one to four bytes by the size of the code: 233 becomes C3 A9. Surrogates and codes beyond
// Unicode are not checked here; DecodeHtmlEntity replaces them before they arrive.
void AppendUtf8(char32_t Code, AnsiString& Out) {
    if (Code < 0x80) {
        Out += char(Code);
    } else if (Code < 0x800) {
        Out += char(0xC0 | (Code >> 6));
        Out += char(0x80 | (Code & 0x3F));
    } else if (Code < 0x10000) {
        Out += char(0xE0 | (Code >> 12));
        Out += char(0x80 | ((Code >> 6) & 0x3F));
        Out += char(0x80 | (Code & 0x3F));
    } else {
        Out += char(0xF0 | (Code >> 18));
        Out += char(0x80 | ((Code >> 12) & 0x3F));
        Out += char(0x80 | ((Code >> 6) & 0x3F));
        Out += char(0x80 | (Code & 0x3F));
    }
}

// The result matches the encoding of the surrounding text, so it can be appended to the token as
// it is. For a code page the character goes through UTF-16 first.
AnsiString CharacterText(char32_t Code, TRVHTMLEncoding Encoding, int CodePage) {
    AnsiString out;
    if (Encoding == rvhtmleUTF8) {
        AppendUtf8(Code, out);
        return out;
    }
    if (Code < 0x80) return AnsiString(1, char(Code));
    std::u16string wide;
    if (Code < 0x10000) {
        wide += char16_t(Code);
    } else {
        // Codes from 0x10000 up need a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which
        // splits into D83D and DE00.
        wide += char16_t(0xD800 + ((Code - 0x10000) >> 10));
        wide += char16_t(0xDC00 + ((Code - 0x10000) & 0x3FF));
    }
    return RVWideToCodePage(RVResolveCodePage(unsigned(CodePage)), wide);
}

} // namespace

AnsiString DecodeHtmlEntity(const AnsiString& Name, TRVHTMLEncoding Encoding, int CodePage, bool& Known) {
    // Stays true for a malformed number as well; just a name that is neither in the table nor
    // numeric is reported as unknown.
    Known = true;
    // Latin-1 entities are Unicode characters: the code page's byte of the
    // same number would be another letter outside code page 1252.
    if (char32_t code = EntityCode(Name)) return CharacterText(code, Encoding, CodePage);
    if (!Name.empty() && Name[0] == '#') {
        char32_t code = ReferenceCode(Name.substr(1));
        // Not a number, or the character 0.
        if (code == 0) return AnsiString();
        // A lone surrogate or a number past Unicode has no valid encoding, so the replacement
        // character stands in for it.
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
        return CharacterText(code, Encoding, CodePage);
    }
    Known = false;
    // An unknown name goes back into the text as it would be written, so the reader still sees it.
    return "&" + Name + ";";
}

THtmlParser::THtmlParser(std::string_view AText, TRVHTMLEncoding AEncoding, int ACodePage)
    : Text(AText), Encoding(AEncoding), CodePage(ACodePage) {}

void THtmlParser::Next() {
    Token.clear();
    // At the end of the text the result is an empty text token, and FPosition stays where it is.
    if (AtEnd()) {
        TokenKind = htkText;
        return;
    }
    if (Text[FPosition] == '<') {
        if (Text.compare(FPosition, 4, "<!--") == 0)
            ReadComment();
        else
            ReadTag();
    } else {
        ReadText();
    }
}

void THtmlParser::ReadComment() {
    // An unterminated comment runs to the end of the text.
    std::size_t close = Text.find("-->", FPosition + 4);
    std::size_t end = close == AnsiString::npos ? Text.size() : close + 3;
    Token = Text.substr(FPosition, end - FPosition);
    Attributes.clear();
    TokenKind = htkComment;
    FPosition = end;
}

void THtmlParser::ReadTag() {
    const std::size_t size = Text.size();
    std::size_t p = FPosition + 1;
    std::size_t nameStart = p;
    // The character after "<" always belongs to the name.
    if (p < size) ++p;
    // A closing tag keeps its slash in the name, so "</b>" gives "/b", while "<br/>" gives "br"
    // and leaves its slash to be skipped at the end.
    while (p < size && !IsBlank(Text[p]) && Text[p] != '/' && Text[p] != '>')
        ++p;
    Token = Text.substr(nameStart, p - nameStart);
    Attributes.clear();
    // Attributes are looked for only when a blank follows the name. They are stored in source
    // order, duplicates included, as "name=value" or as the bare name where no "=" follows.
    if (p < size && IsBlank(Text[p])) {
        while (p < size && Text[p] != '>') {
            while (p < size && IsBlank(Text[p]))
                ++p;
            if (p >= size || Text[p] == '>') break;
            std::size_t n = p;
            while (p < size && !IsBlank(Text[p]) && Text[p] != '=' && Text[p] != '>')
                ++p;
            AnsiString name = Text.substr(n, p - n);
            while (p < size && IsBlank(Text[p]))
                ++p;
            // Blanks around "=" are allowed, so the name is known to stand alone only once they
            // are skipped. The position is then already at the next attribute or the ">".
            if (p >= size || Text[p] != '=') {
                if (!name.empty()) Attributes.push_back(name);
                continue;
            }
            ++p;
            while (p < size && IsBlank(Text[p]))
                ++p;
            AnsiString value;
            if (p < size && Text[p] == '"') {
                // Inside double quotes blanks and ">" belong to the value. Without a closing quote
                // the value takes the rest of the text.
                std::size_t close = Text.find('"', p + 1);
                if (close == AnsiString::npos) close = size;
                value = Text.substr(p + 1, close - p - 1);
                p = close < size ? close + 1 : size;
            } else {
                std::size_t v = p;
                // An unquoted value ends at a blank or ">", not at a slash, so href=a/b stays
                // whole.
                while (p < size && !IsBlank(Text[p]) && Text[p] != '>')
                    ++p;
                value = Text.substr(v, p - v);
            }
            Attributes.push_back(name + "=" + value);
            if (p < size && Text[p] == ' ') ++p;
        }
    }
    if (p < size && Text[p] == '/') ++p;
    if (p < size && Text[p] == '>') ++p;
    TokenKind = htkTag;
    FPosition = p;
}

void THtmlParser::ReadText() {
    const std::size_t size = Text.size();
    std::size_t end = FPosition;
    // A token holds at most one source line, its line feed included. A "\r\n" pair therefore stays
    // together in one token, which the conversion further down relies on.
    while (end < size && Text[end] != '<' && Text[end] != '\n')
        ++end;
    if (end < size && Text[end] == '\n') {
        ++end;
        ++Line;
    }
    const std::string_view raw(Text.data() + FPosition, end - FPosition);
    FPosition = end;

    AnsiString out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size();) {
        char c = raw[i];
        // A run of blanks, line end included, becomes one space. With CollapseSpaces off, blanks
        // are copied unchanged by the last branch.
        if (CollapseSpaces && IsBlank(c)) {
            while (i < raw.size() && IsBlank(raw[i]))
                ++i;
            out += ' ';
        } else if (c == '&') {
            std::size_t semi = raw.find(';', i + 1);
            std::size_t nameEnd = semi == std::string_view::npos ? raw.size() : semi;
            bool known = true;
            out +=
                DecodeHtmlEntity(AnsiString(raw.substr(i + 1, nameEnd - i - 1)), Encoding, CodePage, known);
            if (!known) ++UnknownEntities;
            i = semi == std::string_view::npos ? raw.size() : semi + 1;
        } else {
            out += c;
            ++i;
        }
    }
    // The test looks at the source character, not the decoded one, so a leading "&nbsp;" keeps its
    // space. After "a ", the text " b" behind a tag loses its blank and the two join as "a b".
    if (!out.empty() && !raw.empty() && IsBlank(raw[0]) && LastWasSpace && CollapseSpaces) out.erase(0, 1);
    // An empty result leaves the flag alone, so a dropped blank still counts as the space before
    // the next text.
    if (!out.empty()) LastWasSpace = out.back() == ' ';
    // Preformatted line ends shrink from "\r\n" to "\r", which THtmlImportRun::Flush accepts as a
    // line end by itself.
    if (!CollapseSpaces)
        for (std::size_t at = out.find("\r\n"); at != AnsiString::npos; at = out.find("\r\n", at))
            out.erase(at + 1, 1);
    Token = std::move(out);
    TokenKind = htkText;
}

unsigned HtmlDeclaredCodePage(std::string_view Html) {
    // A UTF-8 byte order mark decides at once, before any meta tag is looked at.
    if (Html.substr(0, 3) == "\xEF\xBB\xBF") return 65001;
    // Works on a lower-cased copy of the first 1024 bytes, so a declaration further down has no
    // effect and the caller's text stays unchanged.
    std::string head(Html.substr(0, 1024));
    for (char& c : head)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    for (std::size_t at = head.find("<meta"); at != std::string::npos; at = head.find("<meta", at + 5)) {
        std::size_t end = head.find('>', at);
        std::size_t charset = head.find("charset", at);
        // "charset" has to stand inside this meta tag; one found behind its ">" belongs to
        // something later. A tag cut off by the 1024 bytes has no ">" and is still accepted.
        if (charset == std::string::npos || (end != std::string::npos && charset > end)) continue;
        std::size_t from = charset + 7;
        // Skipping these characters covers both charset="utf-8" and content="text/html;
        // charset=utf-8".
        while (from < head.size() &&
               (head[from] == ' ' || head[from] == '=' || head[from] == '"' || head[from] == '\''))
            ++from;
        std::size_t to = from;
        while (to < head.size() && (std::isalnum(uint8_t(head[to])) || head[to] == '-' || head[to] == '_' ||
                                    head[to] == '.' || head[to] == ':'))
            ++to;
        // A name that yields no code page does not end the search: a later meta tag may still give
        // one, and 0 means that none did.
        if (unsigned codePage = RVCodePageOfCharsetName(std::string_view(head).substr(from, to - from)))
            return codePage;
    }
    return 0;
}
