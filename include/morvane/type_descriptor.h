// Writes type descriptors, the byte code that lays out a record, GROUP or QUEUE. class_desc.h reads them.
#pragma once

#include <morvane/api.h>
#include <morvane/type_codes.h>

#include <memory>
#include <vector>

enum DeclarationError : int {
    DeclarationNotEnded = 2,
    DeclarationUnbalancedGroup = 3,
    DeclarationUnknownLabel = 5,
    DeclarationBadOverlay = 6,
    DeclarationAlreadyEnded = 7,
    DeclarationTooLarge = 8, // A size, displacement or dimension of 2^29 or more.
    DeclarationTooManyDimensions = 10,
    DeclarationNoOpenGroup = 11,
};

// Turns declarations into descriptor bytes for the sink that a derived class supplies. The order of calls is: setup,
// StartGroup for the structure, its elements, EndGroup, EndDeclaration. A null text is an empty one. After an error
// the writer goes on with the next call.
class MOR_CLASS TypeDescWriter {
public:
    virtual void error(int code) = 0;
    virtual void* get_mem(unsigned size) = 0;
    virtual void free_mem(void* block) = 0;
    virtual unsigned type_size(uint8_t type) = 0;
    virtual void position(unsigned offset) = 0;
    virtual void put_byte(uint8_t byte) = 0;
    virtual unsigned tell() = 0;
    virtual ~TypeDescWriter();

    // Labels go into the descriptor only with emitNames, and field_number finds them only with keepNames.
    void setup(int emitNames, int keepNames);
    void StartGroup(const char* label, const char* externalName);
    void EndGroup();
    // With a picture, size 0 stands for the picture's width.
    void AddField(uint8_t type, unsigned size, const char* label, unsigned places, const char* picture,
                  const char* externalName);
    void AddSimple(uint8_t type, const char* label, const char* externalName);
    // These three concern the next element: a further dimension, OVER element n of its group, an offset in its group.
    void AddArray(unsigned count);
    void OverField(unsigned n);
    void SetOffset(unsigned offset);
    // The number of the element with that label, ignoring case; an error and 0 when there is none.
    unsigned field_number(const char* name, int sameLevelOnly);
    // Answers the size of the structure.
    unsigned EndDeclaration();

protected:
    TypeDescWriter();
    // The sink is gone by the time this class is destroyed, so the derived destructor calls this. It returns the kept
    // labels and reports a declaration that was never ended.
    void Close();

private:
    struct Element;
    struct State;

    bool Register(Element& element, const char* label, const char* externalName);
    void Place(const Element& element);
    void WriteRecord(const Element& element);

    std::unique_ptr<State> state_;
};

// The writer whose sink is memory. Every declaration error sets ERRORCODE 75.
class MOR_CLASS TypeDescBuilder final : public TypeDescWriter {
public:
    TypeDescBuilder(int emitNames, int keepNames);
    ~TypeDescBuilder() override;

    void error(int code) override;
    void* get_mem(unsigned size) override;
    void free_mem(void* block) override;
    unsigned type_size(uint8_t type) override;
    void position(unsigned offset) override;
    void put_byte(uint8_t byte) override;
    unsigned tell() override;

    // The descriptor, complete after EndDeclaration.
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    unsigned position_ = 0;
};
