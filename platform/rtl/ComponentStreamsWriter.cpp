// The writer: a component, its stored properties (nested objects by their
// paths) and its children in the current form.
#include <cstring>
#include <set>
#include <utility>

#include "platform/rtl/ComponentStreams.h"
#include "platform/rtl/ComponentStreams_p.h"

using namespace ComponentStreamsDetail;

// Turns a component tree into the bytes of the current form in two passes. Collect first walks the
// components into TNode records and enters each one in Written; WriteNode then appends class name,
// component name, properties and children to Out. Published values pass through PublishedImage and
// defined ones through the callbacks a TFiler gathers; a StreamWrite callback appends through a
// TWriter that shares this object's state. Properties, children and set elements are closed by a
// zero byte where the next name's length would stand, so the name that heads an entry must not be
// empty.
struct TWriter::TImpl {
    explicit TImpl(TComponent* Ancestor) : AncestorRoot(Ancestor) {}

    std::string Write(TComponent* Root) {
        RootComponent = Root;
        // The whole tree is collected before any record is written, so a property can refer to a
        // component that comes later in the stream. Writing during the walk would drop such
        // references, as Written would not hold their targets yet.
        TNode tree = Collect(Root, 0, true);
        Out.assign(Signature);
        WriteNode(tree);
        return std::move(Out);
    }

    struct TNode {
        TComponent* Component;
        const TClassInfo* Info;
        std::vector<TNode> Children;
    };

    // The components of the stream, so that references know what is in it.
    TNode Collect(TComponent* C, int Depth, bool Creatable) {
        if (Depth > MaxDepth) throw EWriteError("Components are nested too deeply to be written");
        const TClassInfo* info = GetClassInfo(C);
        // The registered type must be exactly the object's own: Info->Name heads the record, so an
        // object described by its ancestor's entry would be written as that ancestor. Create is
        // demanded of the root and of children, but not of the instance given to WriteEmbedded.
        if (!info || !info->Type || *info->Type != typeid(*C) || (Creatable && !info->Create))
            throw EWriteError("The class of " + (C->Name().empty() ? AnsiString("a component") : C->Name()) +
                              " is not registered for streaming");
        // A component reached by two paths, or a cycle among children, stops here, since insert
        // reports false for a pointer the set already holds.
        if (!Written.insert(C).second) throw EWriteError(C->Name() + " is written twice");
        TNode node{C, info, {}};
        C->GetChildren([&](TComponent* Child) { node.Children.push_back(Collect(Child, Depth + 1, true)); },
                       RootOf(C));
        return node;
    }
    // Children are asked for with the root of the whole stream, also below an embedded component;
    // C takes its place only while no root is set.
    TComponent* RootOf(TComponent* C) { return RootComponent ? RootComponent : C; }

    void WriteNode(const TNode& Node) {
        WriteShort(Node.Info->Name);
        WriteShort(Node.Component->Name());
        // The root's counterpart is the ancestor itself; another component's
        // is the ancestor's component of the same name.
        TComponent* outer = Ancestor;
        Ancestor = Node.Component == RootComponent ? AncestorRoot
                   : AncestorRoot && !Node.Component->Name().empty()
                       ? AncestorRoot->FindComponent(Node.Component->Name())
                       : nullptr;
        WriteProperties(Node.Component, Node.Info, AnsiString(), 0, true);
        // A defined property may call WriteEmbedded and so re-enter WriteNode while this
        // component's properties are still being written. Each level therefore puts back the
        // ancestor it found.
        Ancestor = outer;
        // Ends the properties; the zero after the children ends those. A nameless component with
        // nothing stored and no children is thus its class name followed by 0 0 0: empty name, no
        // properties, no children.
        Out += char(vaNull);
        for (const TNode& child : Node.Children)
            WriteNode(child);
        Out += char(vaNull);
    }

    // The stored published properties of O, then its defined ones, each
    // named Prefix + its name.
    void WriteProperties(TObject* O, const TClassInfo* Info, const AnsiString& Prefix, int Depth, bool Top) {
        if (Depth > MaxDepth) throw EWriteError("Objects are nested too deeply to be written");
        for (const TPropInfo* p : GetPropList(Info)) {
            // A component's name heads its record.
            if (Top && p->Name == "Name" && dynamic_cast<TComponent*>(O)) continue;
            if (!IsStoredProp(O, p)) continue;
            // Objects are handled before the test for Set, because one without a setter can still
            // have properties of its own to write. Size of the object in Font goes out as
            // "Font.Size".
            if (p->PropType->Kind == tkClass) {
                WriteObjectProperty(O, p, Prefix, Depth);
                continue;
            }
            if (!p->Set) continue;
            TValueImage v;
            // The image is made before the name is written, so a value that is left out leaves no
            // stray name in the stream.
            if (PublishedImage(O, p, v)) {
                WriteShort(Prefix + p->Name);
                WriteValue(v, Depth);
            }
        }
        TFiler filer = MakeFiler(Depth);
        CollectDefined(O, filer);
        for (const TFiler::TDefined& d : filer.Defined) {
            if (!d.HasData) continue;
            // At most one callback runs per entry, in the order StreamWrite, BinaryWrite, Write.
            // StreamWrite appends to Out directly behind the name, so it has to leave one complete
            // value there.
            if (d.StreamWrite) {
                WriteShort(Prefix + d.Name);
                TWriter writer(*this);
                d.StreamWrite(writer);
            } else if (d.BinaryWrite) {
                std::string bytes;
                d.BinaryWrite(bytes);
                WriteShort(Prefix + d.Name);
                WriteBinary(bytes);
            } else if (d.Write) {
                TValueImage v;
                d.Write(v);
                WriteShort(Prefix + d.Name);
                WriteValue(v, Depth);
            }
        }
    }

    TFiler MakeFiler(int Depth) {
        TFiler filer;
        // Only defined properties at Depth 0, a component's own, get the ancestor; those of nested
        // objects get null. The callback below captures this, so the filer must not outlive the
        // TImpl.
        filer.FAncestor = Depth == 0 ? Ancestor : nullptr;
        filer.FImagesOf = [this, Depth](TObject* Item) { return Images(Item, Depth + 1); };
        return filer;
    }

    // A component is written as a reference to a component of the stream;
    // any other object as its own properties under its path.
    void WriteObjectProperty(TObject* O, const TPropInfo* P, const AnsiString& Prefix, int Depth) {
        TObject* value = GetObjectProp(O, P);
        if (!value) return;
        if (auto* component = dynamic_cast<TComponent*>(value)) {
            // A component outside the stream or without a name cannot be referred to, so the
            // property is left out without an error.
            if (!P->Set || !Written.count(component) || component->Name().empty()) return;
            WriteShort(Prefix + P->Name);
            Out += char(vaIdent);
            WriteShort(component->Name());
            return;
        }
        // An object whose class has no info is passed over silently here, whereas Images throws
        // for one.
        if (const TClassInfo* info = GetClassInfo(value))
            WriteProperties(value, info, Prefix + P->Name + ".", Depth + 1, false);
    }

    // The value of a stored published property that is no object; false
    // when it is not written.
    static bool PublishedImage(TObject* O, const TPropInfo* P, TValueImage& V) {
        const TTypeInfo* t = P->PropType;
        V.Type = t;
        if (IsOrdinal(t->Kind)) {
            V.Kind = vkInteger;
            V.Integer = GetOrdProp(O, P);
            if (P->Default == NoDefault) return true;
            // Value and default both go through NarrowOrdinal with the same OrdType, so they are
            // compared in the same form; 64-bit values are compared whole.
            return t->Kind == tkInt64
                       ? V.Integer != P->Default
                       : NarrowOrdinal(t->OrdType, V.Integer) != NarrowOrdinal(t->OrdType, P->Default);
        }
        switch (t->Kind) {
        case tkFloat:
            V.Kind = vkFloat;
            V.Float = GetFloatProp(O, P);
            // Floats and strings ignore P->Default: zero and the empty string count as the
            // default. Negative zero equals 0 and is left out too, while a NaN is written.
            return V.Float != 0;
        case tkLString:
        case tkString:
            V.Kind = vkString;
            V.String = GetStrProp(O, P);
            return !V.String.empty();
        case tkWString:
            V.Kind = vkWideString;
            V.Wide = GetWideStrProp(O, P);
            return !V.Wide.empty();
        case tkSet:
            V.Kind = vkSet;
            V.Set = GetSetProp(O, P);
            return P->Default == NoDefault || !IsDefaultSet(V.Set, uint32_t(P->Default));
        default:
            return false;
        }
    }

    static bool IsDefaultSet(const TSetValue& V, uint32_t Default) {
        // Default covers the first four bytes, lowest first, and the rest must be zero. A Default
        // of 0x0105 matches a set whose bytes are 05 01 00 00 and then zeros, so an element past
        // bit 31 makes the set differ.
        for (std::size_t i = 0; i < V.size(); ++i)
            if (V[i] != (i < 4 ? uint8_t(Default >> (8 * i)) : 0)) return false;
        return true;
    }

    // The stored properties of an object as images (a collection's item).
    std::vector<TPropImage> Images(TObject* O, int Depth) {
        const TClassInfo* info = GetClassInfo(O);
        if (!info) throw EWriteError("An item's class is not registered for streaming");
        if (Depth > MaxDepth) throw EWriteError("Objects are nested too deeply to be written");
        std::vector<TPropImage> images;
        for (const TPropInfo* p : GetPropList(info)) {
            if (!IsStoredProp(O, p)) continue;
            TPropImage image{p->Name, {}};
            if (p->PropType->Kind == tkClass) {
                TObject* value = GetObjectProp(O, p);
                if (!value) continue;
                if (auto* component = dynamic_cast<TComponent*>(value)) {
                    if (!p->Set || !Written.count(component) || component->Name().empty()) continue;
                    image.Value.Kind = vkReference;
                    image.Value.String = component->Name();
                } else {
                    image.Value.Kind = vkObject;
                    image.Value.Props = Images(value, Depth + 1);
                    // An object with nothing to store is dropped together with its name, just as
                    // WriteProperties writes no path for one.
                    if (image.Value.Props.empty()) continue;
                }
            } else if (!p->Set || !PublishedImage(O, p, image.Value)) {
                continue;
            }
            images.push_back(std::move(image));
        }
        // An item has no counterpart in the ancestor, so its filer is made while Ancestor is null.
        // The enclosing component's ancestor is put back at once.
        TComponent* ancestor = std::exchange(Ancestor, nullptr);
        TFiler filer = MakeFiler(Depth);
        Ancestor = ancestor;
        CollectDefined(O, filer);
        for (const TFiler::TDefined& d : filer.Defined) {
            if (!d.HasData) continue;
            TPropImage image{d.Name, {}};
            // Write is preferred to BinaryWrite here, the reverse of WriteProperties. An entry
            // with StreamWrite alone is refused, because that callback appends to the stream and
            // gives no image to keep.
            if (d.Write) {
                d.Write(image.Value);
            } else if (d.BinaryWrite) {
                image.Value.Kind = vkBinary;
                d.BinaryWrite(image.Value.String);
            } else {
                throw EWriteError("An item cannot hold the property " + d.Name);
            }
            images.push_back(std::move(image));
        }
        return images;
    }

    void WriteValue(const TValueImage& V, int Depth) {
        // Lists, collections and objects recurse through here with Depth + 1, so this also bounds
        // the nesting of values built by a Write callback.
        if (Depth > MaxDepth) throw EWriteError("Objects are nested too deeply to be written");
        switch (V.Kind) {
        case vkInteger:
            WriteOrdinal(V.Integer, V.Type);
            break;
        case vkFloat: {
            Out += char(vaFloat);
            char bytes[sizeof V.Float];
            std::memcpy(bytes, &V.Float, sizeof V.Float);
            Out.append(bytes, sizeof bytes);
            break;
        }
        case vkString:
            WriteStringValue(V.String);
            break;
        case vkWideString:
            Out += char(vaWString);
            // The count is in 16-bit units, not bytes, and each unit goes out low byte first:
            // U+0416 becomes 16 04.
            WriteU32(V.Wide.size());
            for (char16_t c : V.Wide) {
                Out += char(c & 0xFF);
                Out += char(c >> 8);
            }
            break;
        case vkSet:
            WriteSet(V);
            break;
        case vkReference:
        case vkIdent:
            Out += char(vaIdent);
            if (V.String.empty()) throw EWriteError("An empty identifier");
            WriteShort(V.String);
            break;
        case vkObject:
            Out += char(vaObject);
            WritePropImages(V.Props, Depth + 1);
            break;
        case vkCollection:
            Out += char(vaCollection);
            // WritePropImages closes each item with its own vaNull, and one more closes the
            // collection. Two items without properties give 14, 1 0, 1 0, 0.
            for (const std::vector<TPropImage>& item : V.Items) {
                Out += char(vaList);
                WritePropImages(item, Depth + 1);
            }
            Out += char(vaNull);
            break;
        case vkBinary:
            WriteBinary(V.String);
            break;
        case vkList:
            Out += char(vaList);
            // No value starts with a zero type byte, so the closing vaNull cannot be mistaken for
            // another item.
            for (const TValueImage& item : V.List)
                WriteValue(item, Depth + 1);
            Out += char(vaNull);
            break;
        default:
            throw EWriteError("A defined property gave a value of an unknown kind");
        }
    }

    void WritePropImages(const std::vector<TPropImage>& Props, int Depth) {
        for (const TPropImage& p : Props) {
            WriteShort(p.Name);
            WriteValue(p.Value, Depth);
        }
        Out += char(vaNull);
    }

    // Booleans as false or true, enumerations and named constants by name,
    // other integers in the fewest bytes that hold them.
    void WriteOrdinal(int64_t V, const TTypeInfo* T) {
        if (T && IsBooleanType(T)) {
            Out += char(V ? vaTrue : vaFalse);
            return;
        }
        if (T && T->Kind == tkEnumeration) {
            // A subrange takes its names from the base type. A value without a name falls through
            // and is written as a number.
            AnsiString name = GetEnumName(T->BaseType ? T->BaseType : T, int(V));
            if (!name.empty()) {
                Out += char(vaIdent);
                WriteShort(name);
                return;
            }
        }
        if (T && T->Kind != tkInt64)
            if (const std::vector<TIdentMapEntry>* consts = FindIntegerConsts(T))
                for (const TIdentMapEntry& e : *consts)
                    if (uint32_t(e.Value) == uint32_t(V)) {
                        Out += char(vaIdent);
                        WriteShort(e.Name);
                        return;
                    }
        WriteInteger(V);
    }

    void WriteInteger(int64_t V) {
        auto put = [&](TValueType Type, int Bytes) {
            Out += char(Type);
            for (int i = 0; i < Bytes; ++i)
                Out += char(uint64_t(V) >> (8 * i));
        };
        // The ranges are signed: 127 takes one byte, but 200 does not fit int8 and is written as
        // vaInt16 with the bytes C8 00.
        if (V >= INT8_MIN && V <= INT8_MAX)
            put(vaInt8, 1);
        else if (V >= INT16_MIN && V <= INT16_MAX)
            put(vaInt16, 2);
        else if (V >= INT32_MIN && V <= INT32_MAX)
            put(vaInt32, 4);
        else
            put(vaInt64, 8);
    }

    void WriteSet(const TValueImage& V) {
        Out += char(vaSet);
        const TTypeInfo* element = V.Type ? V.Type->CompType : nullptr;
        if (element) {
            const TTypeInfo* names = element->BaseType ? element->BaseType : element;
            // The counter is wider than the int passed on, so the loop still ends when MaxValue is
            // the largest int.
            for (int64_t e = element->MinValue; e <= element->MaxValue; ++e) {
                int bit = SetElementBit(V.Type, int(e));
                if (bit >= 0 && (V.Set[std::size_t(bit / 8)] & (1 << (bit % 8))))
                    WriteShort(GetEnumName(names, int(e)));
            }
        } else {
            // Without an element type only the given names can be written. An empty one is
            // skipped, as its zero length would end the set early, and set bits are refused
            // because nothing names them.
            for (const AnsiString& name : V.Names)
                if (!name.empty()) WriteShort(name);
            for (uint8_t b : V.Set)
                if (b) throw EWriteError("A set's elements have no names");
        }
        Out += char(0);
    }

    void WriteStringValue(const AnsiString& S) {
        if (S.size() <= 255) {
            Out += char(vaString);
            WriteShort(S);
        } else {
            Out += char(vaLString);
            WriteU32(S.size());
            Out += S;
        }
    }
    void WriteBinary(std::string_view Bytes) {
        Out += char(vaBinary);
        WriteU32(Bytes.size());
        Out += Bytes;
    }
    void WriteU32(std::size_t V) {
        // Checked before the first byte, as a longer length would be cut to its low 32 bits. A
        // length of 300 is written as 2C 01 00 00.
        if (V > UINT32_MAX) throw EWriteError("A value too long to be written");
        for (int i = 0; i < 4; ++i)
            Out += char(V >> (8 * i));
    }
    void WriteShort(const AnsiString& S) {
        // One byte holds the length, so 255 is the limit, and for a nested property it applies to
        // the whole path including the prefix.
        if (S.size() > 255)
            throw EWriteError("The name " + S.substr(0, 64) + "... is too long to be written");
        Out += char(S.size());
        Out += S;
    }

    std::string Out;
    // Grows in Collect and decides which references can be written. The pointers are not owned.
    std::set<const TComponent*> Written;
    TComponent* AncestorRoot;
    // The counterpart of the component whose properties are being written; null if it has none.
    TComponent* Ancestor = nullptr;
    TComponent* RootComponent = nullptr;
    // Lists opened through TWriter and embedded components under way, counted together against
    // MaxDepth.
    int ListDepth = 0;
};

std::string WriteComponent(TComponent* Instance, TComponent* Ancestor) {
    // Every call gets a fresh TImpl, so after an exception the partly filled Out is discarded with
    // it. Ancestor may be null.
    return TWriter::TImpl(Ancestor).Write(Instance);
}

void TWriter::WriteInteger(int64_t Value) {
    FImpl.WriteInteger(Value);
}

void TWriter::WriteBoolean(bool Value) {
    FImpl.Out += char(Value ? vaTrue : vaFalse);
}

void TWriter::WriteString(const AnsiString& Value) {
    FImpl.WriteStringValue(Value);
}

void TWriter::WriteIdent(const AnsiString& Value) {
    if (Value.empty()) throw EWriteError("An empty identifier");
    FImpl.Out += char(vaIdent);
    FImpl.WriteShort(Value);
}

void TWriter::WriteListBegin() {
    if (++FImpl.ListDepth > MaxDepth) throw EWriteError("Lists are nested too deeply to be written");
    FImpl.Out += char(vaList);
}

void TWriter::WriteListEnd() {
    // Must pair with WriteListBegin: the count falls back and the zero closes the list.
    --FImpl.ListDepth;
    FImpl.Out += char(vaNull);
}

void TWriter::WriteEmbedded(TComponent* Instance) {
    if (++FImpl.ListDepth > MaxDepth) throw EWriteError("Components are nested too deeply to be written");
    // The depth reached so far is the starting depth, so embedding inside embedded components
    // cannot get round MaxDepth. The record has no type byte and starts with the length of the
    // class name.
    TWriter::TImpl::TNode node = FImpl.Collect(Instance, FImpl.ListDepth, false);
    FImpl.WriteNode(node);
    // One component may carry several records in turn (a cell at a time).
    FImpl.Written.erase(Instance);
    --FImpl.ListDepth;
}
