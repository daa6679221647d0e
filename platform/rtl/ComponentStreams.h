// Component streams: a component with its published properties and its
// children written as bytes, and read back through the class registry.
//
// The format (all integers little-endian):
//   stream    = "TPF0" component
//   component = short class-name, short name, property*, 0, component*, 0
//   property  = short name, value; a property of an object that a
//               property holds carries its path ("Font.Style")
//   value     = type byte, then by type: 0 end of a list; 1 list (values up
//               to a 0); 2, 3, 4 integer of 8, 16, 32 bits (the smallest
//               that holds it); 15 integer of 64 bits; 5 float (IEEE
//               double); 6 short string; 12 long string (u32 length);
//               13 wide string (u32 count, UTF-16 units); 7 identifier
//               (short string: an enumeration's element, a named constant,
//               a component of the stream); 8 false; 9 true; 10 binary
//               (u32 length, bytes); 11 set (element names as short
//               strings, then an empty one); 14 collection (per item a 1
//               and its properties up to a 0, then a 0); 16 object (its
//               properties up to a 0)
//   short     = u8 length, bytes
// Properties are written in the order of the class's property list and only
// when stored: an ordinal equal to its declared default, an empty string, a
// zero float or a nil object is left out; a reference to a component
// outside the stream is left out. Events are not written. A class may define
// properties of its own beyond the published ones (RegisterDefineProperties);
// they follow the published ones.
//
// Streams of earlier builds began with A7 'C' 'S' 01 and held every count
// and length as a u32; ReadComponent reads them still.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Streams.h"
#include "platform/rtl/TypInfo.h"

// Writes Instance, its children (GetChildren with Instance as the root)
// and theirs. Raises EWriteError for a component whose class the registry
// cannot make again.
// With an Ancestor (the form an inherited form derives from), a defined
// property may leave out what equals the ancestor's counterpart.
std::string WriteComponent(TComponent* Instance, TComponent* Ancestor = nullptr);

// The reader's entry point: makes the component the bytes hold, with its
// children (owned by it), and gives it back; a control joins Parent. Every
// length is checked against the input; on any error (damaged bytes, an
// unknown class or property, a value a property refuses) nothing read is
// left and EReadError is raised.
std::unique_ptr<TComponent> ReadComponent(std::string_view Bytes, TComponent* Parent = nullptr);

// Reads a stream of the current form into Instance, whose class the stream
// must name; Instance stays the caller's, and so does what was read into it
// before an EReadError.
void ReadComponentInto(std::string_view Bytes, TComponent* Instance, TComponent* Parent = nullptr);

enum class TComponentStreamForm { None, Current, Earlier };
// Which form of stream the bytes begin as.
TComponentStreamForm ComponentStreamForm(std::string_view Bytes);

struct TComponentImage;
struct TPropImage;

// A value as read from a stream, and as a defined property gives or takes it.
struct TValueImage {
    // 1 integer, 2 float, 3 string, 4 wide string, 5 set, 6 reference,
    // 7 object, 8 collection, 9 identifier, 10 binary, 11 list
    uint8_t Kind = 0;
    int64_t Integer = 0;
    double Float = 0;
    AnsiString String; // also a reference's or identifier's name, binary bytes
    WideString Wide;
    TSetValue Set{};
    // A set's element names: a set read from a stream of the current form,
    // or one written without Type.
    std::vector<AnsiString> Names;
    std::vector<TPropImage> Props;              // an object's
    std::vector<std::vector<TPropImage>> Items; // a collection's
    std::vector<TValueImage> List;              // a list's
    // The published property's type, when the value is one: enumerations
    // and sets are then written by name.
    const TTypeInfo* Type = nullptr;
};

struct TPropImage {
    AnsiString Name;
    TValueImage Value;
};

class TReader;
class TWriter;

// What a class's defined properties are given while an object is written
// or read.
class TFiler {
public:
    using TReadProc = std::function<void(const TValueImage&)>;
    using TWriteProc = std::function<void(TValueImage&)>;
    // Read takes the value read; Write fills the value written, which is
    // written only when HasData.
    void DefineProperty(const AnsiString& Name, TReadProc Read, TWriteProc Write, bool HasData);
    // A property of several values in a row (lists, embedded components),
    // read and written value by value. Streams of the earlier form hold none.
    using TStreamReadProc = std::function<void(TReader&)>;
    using TStreamWriteProc = std::function<void(TWriter&)>;
    void DefineStreamProperty(const AnsiString& Name, TStreamReadProc Read, TStreamWriteProc Write,
                              bool HasData);
    // A property of raw bytes (a binary value; a string in the earlier form).
    using TBinaryReadProc = std::function<void(std::string_view)>;
    using TBinaryWriteProc = std::function<void(std::string&)>;
    void DefineBinaryProperty(const AnsiString& Name, TBinaryReadProc Read, TBinaryWriteProc Write,
                              bool HasData);
    // The counterpart in the ancestor form of the component being written;
    // null when reading or without an ancestor.
    TComponent* Ancestor() const { return FAncestor; }
    // The stored published and defined properties of an object (a
    // collection's item), for writing.
    std::vector<TPropImage> PropertyImages(TObject* Instance) const { return FImagesOf(Instance); }
    // Applies properties read to an object (a collection's item).
    void ReadPropertyImages(TObject* Instance, const std::vector<TPropImage>& Props) const {
        FReadInto(Instance, Props);
    }

    struct TDefined {
        AnsiString Name;
        TReadProc Read;
        TWriteProc Write;
        bool HasData;
        TStreamReadProc StreamRead = nullptr;
        TStreamWriteProc StreamWrite = nullptr;
        TBinaryReadProc BinaryRead = nullptr;
        TBinaryWriteProc BinaryWrite = nullptr;
    };
    std::vector<TDefined> Defined;
    TComponent* FAncestor = nullptr;
    std::function<std::vector<TPropImage>(TObject*)> FImagesOf;
    std::function<void(TObject*, const std::vector<TPropImage>&)> FReadInto;
};

// The properties a class defines for its instances (and its descendants').
using TDefinePropertiesProc = std::function<void(TObject* Instance, TFiler& Filer)>;
void RegisterDefineProperties(const TClassInfo* Info, TDefinePropertiesProc Proc);

// What a stream property's writer writes, value by value.
class TWriter {
public:
    void WriteInteger(int64_t Value);
    void WriteBoolean(bool Value);
    void WriteString(const AnsiString& Value);
    void WriteIdent(const AnsiString& Value);
    void WriteListBegin();
    void WriteListEnd();
    // A component's whole record (class, name, properties, children).
    void WriteEmbedded(TComponent* Instance);

private:
    struct TImpl;
    explicit TWriter(TImpl& AImpl) : FImpl(AImpl) {}
    TImpl& FImpl;
    friend std::string WriteComponent(TComponent* Instance, TComponent* Ancestor);
};

// What a component sees while it is read (TComponent::ReadState), and what
// a stream property's reader reads, value by value.
class TReader {
public:
    // The component whose children are being read (for the root, the
    // parent ReadComponent was given).
    TComponent* Parent() const { return FParent; }
    // The component made first; every other one read is owned by it.
    TComponent* Root() const { return FRoot; }
    // Reads the published properties and the children of the component
    // being read into Instance.
    void ReadData(TComponent* Instance);

    // Values of a stream property. Each raises EReadError for a value of
    // another type.
    int64_t ReadInteger();
    bool ReadBoolean();
    AnsiString ReadString();
    AnsiString ReadIdent();
    void ReadListBegin();
    bool EndOfList();
    void ReadListEnd();
    // Reads an embedded record into Instance, which stays the caller's;
    // its class must be the one the record names.
    void ReadEmbedded(TComponent* Instance);
    // Passes over an embedded record, checking its frame but making nothing
    // of it.
    void SkipEmbedded();

    // A place in the stream to read again from: a stream property may walk
    // its values once to check them before it reads them.
    struct TMark {
        std::string_view Rest;
        int Depth;
    };
    TMark Mark() const { return {FRest, FDepth}; }
    void Rewind(const TMark& At) {
        FRest = At.Rest;
        FDepth = At.Depth;
    }

private:
    // A reference is set once every component is read.
    struct TFixup {
        TObject* Instance;
        const TPropInfo* Prop;
        AnsiString Name;
    };
    explicit TReader(TComponent* Parent) : FParent(Parent) {}
    // Makes a component of the class named, owned by Owner.
    std::unique_ptr<TComponent> Make(const AnsiString& ClassName, TComponent* Owner);
    void ResolveFixups();
    void FinishLoading();
    void ReadValue(TObject* Instance, const TPropInfo* Prop, const TValueImage& Value);

    // The earlier form, read from its parsed image.
    std::unique_ptr<TComponent> ReadImageRoot(const TComponentImage& Image);
    void ReadImageData(TComponent* Instance, const TComponentImage& Image);
    void ReadImageProperties(TObject* Instance, const std::vector<TPropImage>& Props);

    // The current form, read as it comes.
    std::unique_ptr<TComponent> ReadRoot(TComponent* Instance);
    void ReadRecord(TComponent* Instance, bool Root);
    void ReadProperties(TComponent* Instance);
    void ReadProperty(TObject* Instance, const AnsiString& Path);
    void ReadPublished(TObject* Instance, const TPropInfo* Prop);
    TValueImage ReadValueImage(int Depth);
    void SkipValue(int Depth);
    void SkipProperties(int Depth);
    void SkipRecord();
    std::vector<TPropImage> ReadPropertyImages(int Depth);
    uint8_t NextType();
    uint8_t TakeType();
    std::string_view Take(std::size_t Count);
    uint64_t Unsigned(std::size_t Bytes);
    AnsiString Short();
    [[noreturn]] static void Fail(const char* What);

    TComponent* FParent;
    TComponent* FRoot = nullptr;
    const TComponentImage* FImage = nullptr;
    std::string_view FRest;
    int FDepth = 0;
    // Every component made, in the order read; Loaded runs in this order.
    std::vector<TComponent*> FLoaded;
    std::vector<TFixup> FFixups;

    friend std::unique_ptr<TComponent> ReadComponent(std::string_view Bytes, TComponent* Parent);
    friend void ReadComponentInto(std::string_view Bytes, TComponent* Instance, TComponent* Parent);
};
