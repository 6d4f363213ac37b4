// FILE declarations made while the program runs. A driver or a companion DLL builds a DFFile over a FILE control
// block, sets its properties one by one (or describes an existing file into it) and calls Populate, which writes the
// record buffer, its type descriptor and the KEY and MEMO/BLOB lists into the block and loads the driver.
//
// Every part of a declaration is a DFObject with numbered properties. The value-stack protocol of its three property
// operations: the caller pushes the property number as text and, to set it, then the value as text. `request` points
// to the argument block of the driver's property request, whose first 32-bit word is the index: the field, key or
// BLOB/MEMO (negative) of a file, the component of a key. The answers are error codes: 0, 47 for a number out of
// range or an element that cannot exist, 75 for a TYPE that is not one of its names, 80 for a property that does not
// exist, is read-only or was never set.
#pragma once

#include <morvane/api.h>
#include <morvane/dynstr.h>
#include <morvane/file_blocks.h>
#include <morvane/file_driver.h>
#include <morvane/interface.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class DfAttribute;
class DfPropertySet;
class DFFile;

// The property numbers of declarations. Some share their number with a window property of another meaning.
namespace DfProperty {
enum : int {
    Type = 0x7c01,
    Size = 0x7cb9,
    Create = 0x7cc6,
    Key = 0x7c6b, // the key remover; reading it gives the address of the key's own KEY block
    TextAsString = 0x7256,
    ImageAsString = 0x7257,
    DriverInfo = 0x730e,
    DriverName = 0x730d,
    Keys = 0x730f,
    Memos = 0x7311,
    Fields = 0x7312,
    Encrypt = 0x7313,
    DriverString = 0x7314,
    Owner = 0x7315,
    Name = 0x7316,
    Label = 0x7317,
    Oem = 0x7318,
    Reclaim = 0x7319,
    ComponentCount = 0x731a,
    Dup = 0x731b,
    Opt = 0x731c,
    NoCase = 0x731d,
    Primary = 0x731e,
    Field = 0x731f, // of a component; of a file, the field remover
    Ascending = 0x7320,
    Binary = 0x7321,
    Places = 0x7322,
    Dim = 0x7323,
    Over = 0x7324,
    DriverQuery1 = 0x7344,
    DriverQuery2 = 0x7348,
    DriverQuery3 = 0x7349,
    DriverByBlock = 0x734f,
    MemoRemover = 0x7350,
    ComponentRemover = 0x7351,
    DynamicFile = 0x7352,
    Picture = 0x7353,
    Prefix = 0x7354,
    Import = 0x7355,
    Sql = 0x7200,
    SqlAlternative = 0x725f,
};
} // namespace DfProperty

// The labels of one file, upper-cased.
using DfLabelTable = std::set<std::string>;

class MOR_CLASS DFObject : public Counted<IInterface> {
public:
    DFObject(const DFObject&) = delete;
    DFObject& operator=(const DFObject&) = delete;

    // Pops the property number and pushes its value, empty for a property that is not set.
    int GetProperty(char* request);
    // Pops the value and then the property number.
    int SetProperty(char* request);
    // Pops the property number.
    int DoProperty(char* request);

    virtual int IndexOfRequest(const char* request) const;
    // Never null: a number that nothing answers finds an attribute that answers 80.
    virtual DfAttribute* FindAttribute(int property, int index);
    // The object moves down one place among its siblings.
    virtual void Renumber();

    // Clears the error state and checks the properties in the order in which they were added; false at the first
    // failure, which has been reported through DFSeterror.
    bool CheckProperties();

    void Touch() { touched_ = true; }
    bool IsTouched() const { return touched_; }
    unsigned Position() const { return position_; }

protected:
    DFObject(DFErrType category, unsigned position);
    ~DFObject() override;

    // Adopts the attribute's use.
    void AddProperty(int number, DfAttribute* attribute);
    // Gives the object another position, which its reports then name.
    void MoveTo(unsigned position);
    // Null when the object's own table has no such number.
    DfAttribute* OwnProperty(int number) const;
    DfAttribute* DefaultProperty() const;

private:
    bool touched_ = false;
    DfPropertySet* properties_;
    unsigned position_;
};

// The elements of a declaration, from index 0. An element has the position index + 1 when it is created.
class MOR_CLASS DFObjects : public Counted<IInterface> {
public:
    DFObjects(const DFObjects&) = delete;
    DFObjects& operator=(const DFObjects&) = delete;

    // The element, created with those before it when the list is shorter, and marked touched; null at or beyond the
    // bound. The caller gets no use.
    DFObject* Query(unsigned index);
    // Null when there is no such element; creates nothing.
    DFObject* At(unsigned index) const;
    unsigned Count() const { return elements_.size(); }
    // Answers false when there is no such element.
    virtual bool Remove(unsigned index);
    // Releases every element at once.
    void Empty();

protected:
    explicit DFObjects(unsigned bound);
    ~DFObjects() override;

    // A new element with one use.
    virtual DFObject* NewElement(unsigned position) = 0;
    // Called for each touched element after the removed one.
    virtual void Shift(DFObject& element, unsigned removedPosition);

private:
    std::vector<DFObject*> elements_;
    unsigned bound_;
};

// A field, key or BLOB/MEMO: a NAME and a LABEL that is unique in the file.
class MOR_CLASS DFNamedObject : public DFObject {
public:
    const DynStr& Name() const { return name_; }
    const DynStr& Label() const { return label_; }

protected:
    DFNamedObject(DfLabelTable& labels, DFErrType category, unsigned position, DynStr& prefix);
    ~DFNamedObject() override;

    // What the exported setters do with a label and a name; null or empty ones are left alone.
    void SetNames(const char* label, const char* name);
    // Stores a value as if SetProperty had accepted it.
    void Store(int property, const char* value);
    void Store(int property, unsigned value);

private:
    bool CheckLabel(const DynStr& value);
    bool DeriveLabel();
    void Adopt(const std::string& label);

    DynStr name_;
    DynStr label_;
    DfLabelTable& labels_;
    DynStr& prefix_;
};

class MOR_CLASS DFField : public DFNamedObject {
public:
    DFField(DfLabelTable& labels, unsigned position, DynStr& prefix);
    ~DFField() override;

    void Set(const char* label, const char* name, unsigned char type);
    void SetPicture(const char* text, unsigned length);
    void SetSize(unsigned size);
    void SetPlaces(unsigned char places);
    void SetFields(unsigned count);
    void SetDim(unsigned dimension);
    void SetOver(unsigned field);

    void Renumber() override;
    // After the field at that position was removed: an OVER beyond it follows it, one that named it is dropped.
    void FollowRemoval(unsigned removedPosition);

    // As the last check left them.
    std::uint8_t TypeCode() const { return type_; }
    unsigned Size() const { return size_; }
    std::uint8_t Places() const { return places_; }
    unsigned MemberCount() const { return memberCount_; }
    unsigned Dimension() const { return dimension_; }
    unsigned Over() const { return over_; }
    const DynStr& Picture() const { return picture_; }
    void SetGroupSize(unsigned size);

    // The checks of population, in the order of the properties.
    bool CheckField(unsigned totalFields);

private:
    bool CheckType();
    bool CheckPicture();
    bool CheckSize();
    bool CheckPlaces();
    bool CheckMembers();
    bool CheckDim();
    bool CheckOver();

    DynStr picture_;
    std::uint8_t type_ = 0;
    unsigned size_ = 0;
    std::uint8_t places_ = 0;
    unsigned memberCount_ = 0;
    unsigned dimension_ = 0;
    unsigned over_ = 0;
    unsigned totalFields_ = 0;
};

class MOR_CLASS DFFields : public DFObjects {
public:
    DFFields(DfLabelTable& labels, DynStr& prefix);
    DFField* Field(unsigned index) const { return static_cast<DFField*>(At(index)); }

protected:
    DFObject* NewElement(unsigned position) override;
    void Shift(DFObject& element, unsigned removedPosition) override;

private:
    DfLabelTable& labels_;
    DynStr& prefix_;
};

class MOR_CLASS DFComponent : public DFObject {
public:
    DFComponent(DFFields& fields, unsigned position);
    ~DFComponent() override;

    void Set(unsigned field, char ascending);
    // As the last check left them.
    unsigned FieldNumber() const { return field_; }
    bool IsAscending() const { return ascending_ != 0; }
    // The declared FIELD, 0 when it is not set.
    unsigned DeclaredField() const;
    // Names another field, as when an earlier field was removed.
    void Refer(unsigned field);
    // The key moved down one place.
    void FollowKey();

private:
    bool CheckField(unsigned value);

    DFFields& fields_;
    unsigned field_ = 0;
    std::uint8_t ascending_ = 1;
};

class MOR_CLASS DFComponents : public DFObjects {
public:
    DFComponents(DFFields& fields, unsigned keyPosition);
    DFComponent* Component(unsigned index) const { return static_cast<DFComponent*>(At(index)); }
    // The key moved down one place: its components, and those still to come, take its new number.
    void FollowKey();

protected:
    DFObject* NewElement(unsigned position) override;

private:
    DFFields& fields_;
    unsigned keyPosition_;
};

class MOR_CLASS DFKey : public DFNamedObject {
public:
    // The options are those of a driver's key (DriverKeyFlag).
    using KeyState = KeyOptions;

    DFKey(DfLabelTable& labels, unsigned position, DynStr& prefix, Mor_FCBBLK* file, DFFields& fields);
    ~DFKey() override;

    void Set(const char* label, const char* name, const KeyState& options);

    int IndexOfRequest(const char* request) const override;
    DfAttribute* FindAttribute(int property, int index) override;
    void Renumber() override;

    DFComponents& Components() { return *components_; }
    // The block that stands for the key towards the program.
    Mor_KEYDESC* KeyBlock() { return &keyBlock_; }

    // Checks the key and fills a descriptor of the file's key list; false at the first failure.
    bool Build(Mor_KEYDESC& descriptor);

private:
    bool CheckType();

    DFComponents* components_;
    DfAttribute* componentRemover_;
    DfAttribute* unknownComponent_;
    DfAttribute* count_;
    Mor_KEYDESC keyBlock_{};
    unsigned componentCount_ = 0;
    std::uint8_t isKey_ = 1;
    std::uint8_t options_ = 0;
};

class MOR_CLASS DFKeys : public DFObjects {
public:
    DFKeys(DfLabelTable& labels, DynStr& prefix, Mor_FCBBLK* file, DFFields& fields);
    DFKey* Key(unsigned index) const { return static_cast<DFKey*>(At(index)); }

    // Replaces the control block's key list; false at the first key that fails.
    bool BuildDescriptors();
    // After field f (from 1) was removed.
    void FollowFieldRemoval(unsigned field);

protected:
    DFObject* NewElement(unsigned position) override;

private:
    DfLabelTable& labels_;
    DynStr& prefix_;
    Mor_FCBBLK* file_;
    DFFields& fields_;
};

class MOR_CLASS DFMemoBlob : public DFNamedObject {
public:
    DFMemoBlob(DfLabelTable& labels, unsigned position, DynStr& prefix);
    ~DFMemoBlob() override;

    void Set(const char* label, const char* name, char blob, unsigned size, char binary);
    // Checks the BLOB or MEMO and fills its descriptor.
    bool Build(Mor_MEMODESC& descriptor);

private:
    unsigned size_ = 0;
    std::uint8_t isBlob_ = 0;
    std::uint8_t flags_ = 0;
};

class MOR_CLASS DFMemos : public DFObjects {
public:
    DFMemos(DfLabelTable& labels, DynStr& prefix);
    DFMemoBlob* Memo(unsigned index) const { return static_cast<DFMemoBlob*>(At(index)); }

    // Replaces the control block's MEMO/BLOB list; false at the first one that fails.
    bool BuildDescriptors(Mor_FCBBLK& file);

protected:
    DFObject* NewElement(unsigned position) override;

private:
    DfLabelTable& labels_;
    DynStr& prefix_;
};

// The block's record buffer, type descriptor and both lists belong to the DFFile once it has populated them: they
// must not be storage of compiled code. They stay with the block when the DFFile goes.
class MOR_CLASS DFFile : public DFObject {
public:
    explicit DFFile(Mor_FCBBLK* block);
    ~DFFile() override;

    // 0; 90 when a check fails, which has set FILEERRORCODE and FILEERRORMSG; or the ERRORCODE the driver left. A
    // failure leaves the driver entry as it was.
    int Populate();
    // The fields, keys and BLOBs/MEMOs alone: 1 when all of them were written into the block.
    char PopulateComponents();
    // Releases the fields and the BLOBs/MEMOs, and the keys unless they are kept.
    void Empty(char keepKeys);

    int IndexOfRequest(const char* request) const override;
    DfAttribute* FindAttribute(int property, int index) override;

    DFFields& Fields() { return *fields_; }
    DFKeys& Keys() { return *keys_; }
    DFMemos& Memos() { return *memos_; }
    Mor_FCBBLK* Block() const { return block_; }

    // Lets the driver describe the physical file, or the result of an SQL text, into this object. Answers as
    // Populate does.
    int Import(const char* sqlText);
    // The value of a property that the driver keeps.
    int ReadDriverProperty(int property, int index, DynStr& value);

private:
    bool CheckOwnProperties();
    void EndDriverInstance();
    void AdoptDriverDescription();
    void SetOwn(int property, const char* value);
    int Send(int request, std::initializer_list<RequestWord> arguments);

    DfLabelTable labels_;
    DynStr prefix_;
    DynStr sqlText_;
    Mor_FCBBLK* block_;
    std::uint32_t textAsString_ = 0;
    std::uint32_t imageAsString_ = 0;
    DriverEntry importedWith_ = nullptr;
    DriverEntry instance_ = nullptr;
    int forwardedProperty_ = 0;
    int forwardedIndex_ = 0;
    DFFields* fields_;
    DFKeys* keys_;
    DFMemos* memos_;
    DfAttribute* count_;
    DfAttribute* unknown_;
    DfAttribute* fieldRemover_;
    DfAttribute* keyRemover_;
    DfAttribute* memoRemover_;
    DfAttribute* driverProperty_;
    DfAttribute* sql_;
    DfAttribute* import_;
};

// Free a descriptor that Populate built, with everything it holds. Null does nothing.
MOR_CLASS void deleteKey(Mor_KEYDESC* key);
MOR_CLASS void deleteMemo(Mor_MEMODESC* memo);
