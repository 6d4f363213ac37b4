#include <morvane/ufo_structures.h>

#include <morvane/bstring.h>
#include <morvane/strings.h>
#include <morvane/variant.h>

#include <algorithm>

// An array of BSTRINGs or VARIANTs, of any number of dimensions, is one run of handles.
template <class OnText, class OnVariant>
void ArrayUfo::ForEachHandle(OnText onText, OnVariant onVariant)
{
    char* const end = Address() + Size();
    switch (element_->Type()) {
    case TypeCode::BString:
        for (char* at = Address(); at + sizeof(BSTR) <= end; at += sizeof(BSTR))
            onText(*reinterpret_cast<BSTR*>(at));
        break;
    case TypeCode::Variant:
        for (char* at = Address(); at + sizeof(VARIANT) <= end; at += sizeof(VARIANT))
            onVariant(*reinterpret_cast<VARIANT*>(at));
        break;
    }
}

ArrayUfo::ArrayUfo(VarUfo* element, unsigned count, char copy)
    : VarUfo{element->Address(), count * element->Size(), copy}, element_{element}, count_{count}
{
    // The bytes of a private copy still name the variable's own BSTRs or VARIANTs: writing an element of the copy
    // would free the variable's, and nothing would free the copy's. Each element gets a handle of its own.
    if (OwnsStorage())
        ForEachHandle([](BSTR& text) { text = BStringCopy(text); },
                      [](VARIANT& value) {
                          const VARIANT shared = value;
                          VariantCopyFresh(&value, &shared);
                      });
    element_->SetAddress(Address());
}

void ArrayUfo::Free()
{
    if (OwnsStorage())
        ForEachHandle([](BSTR& text) { Mor$ClearBString(&text, 0); }, [](VARIANT& value) { Mor$ClearVariant(&value); });
    VarUfo::Free();
    element_.reset();
}

VarUfo* ArrayUfo::AClone(char own) const
{
    return new ArrayUfo(element_->AClone(false), count_, own);
}

int ArrayUfo::Type() const
{
    return element_->Type();
}

int ArrayUfo::BaseType() const
{
    return element_->BaseType();
}

int ArrayUfo::Max() const
{
    return count_;
}

unsigned ArrayUfo::Size() const
{
    return count_ * element_->Size();
}

bool ArrayUfo::HoldsResources() const
{
    return element_->HoldsResources();
}

void ArrayUfo::SetAddress(char* address)
{
    element_->SetAddress(address);
    VarUfo::SetAddress(address);
}

char* ArrayUfo::ElementAddress(unsigned index) const
{
    return Address() + index * element_->Size();
}

// Plain elements are copies of the first. Those that own a BSTR or a VARIANT must each get their own.
template <class Write>
void ArrayUfo::WriteEveryElement(Write write)
{
    if (count_ == 0)
        return;
    write(*element_);
    if (!HoldsResources())
        return Mor$duplicate(Address(), element_->Size(), count_);
    for (unsigned index = 1; index < count_; ++index) {
        element_->SetAddress(ElementAddress(index));
        write(*element_);
    }
    element_->SetAddress(Address());
}

void ArrayUfo::Clear(char mode)
{
    WriteEveryElement([mode](Ufo& element) { element.Clear(mode); });
}

void ArrayUfo::Assign(long value)
{
    WriteEveryElement([value](Ufo& element) { element.Assign(value); });
}

void ArrayUfo::Assign(double value)
{
    WriteEveryElement([value](Ufo& element) { element.Assign(value); });
}

void ArrayUfo::Assign(const Ufo& source)
{
    const unsigned sourceCount = source.Max();
    if (sourceCount == 0)
        return WriteEveryElement([&source](Ufo& element) { element.Assign(source); });
    for (unsigned n = 1; n <= std::min(count_, sourceCount); ++n) {
        const UfoPtr to{Select(n)};
        if (const UfoPtr from{source.Select(n)})
            to->Assign(*from);
    }
}

Ufo* ArrayUfo::Select(unsigned n) const
{
    if (n == 0 || n > count_) {
        TypingError(UfoCannotSlice);
        n = 1;
    }
    VarUfo* element = element_->AClone(false);
    element->SetAddress(ElementAddress(n - 1));
    return element;
}

Ufo* ArrayUfo::Designate(unsigned n) const
{
    return Select(n);
}

// The element itself is moved along, because the clone of a GROUP would no longer know its members.
int ArrayUfo::Cleared() const
{
    bool cleared = true;
    for (unsigned index = 0; cleared && index < count_; ++index) {
        element_->SetAddress(ElementAddress(index));
        cleared = element_->Cleared();
    }
    element_->SetAddress(Address());
    return cleared;
}

int ArrayUfo::MatchesField(const field_list& fields, unsigned n) const
{
    // A field of several dimensions is viewed as an array of arrays.
    unsigned count = 1;
    const VarUfo* innermost = this;
    while (const auto* array = dynamic_cast<const ArrayUfo*>(innermost)) {
        count *= array->count_;
        innermost = array->element_.get();
    }
    const field_descriptor* field = fields.Field(n);
    return field && field->type == Type() && field->size == innermost->Size() && field->ElementCount() == count;
}
