// The base of OPTION and SHEET: a group of which at most one child is chosen, as its USE variable says.
#pragma once

#include "controls/choices/group_control.h"

class ChoiceGroupControl : public GroupControl {
public:
    ChoiceGroupControl(const Doption* record, FieldCreator& creator) : GroupControl{record, creator} {}
    ChoiceGroupControl(const ChoiceGroupControl& source, FieldCreator& creator) : GroupControl{source, creator} {}

    bool SetProperty(int prop, const char* value) override;
    bool GetProperty(int prop) const override;
    // Chooses the child that the variable's value stands for, and shows that.
    void usechanged() override;
    // The chosen child's position, from 1; 0 for none.
    int choice() const override;

    // Chooses the child, or with null none, and writes the USE variable. It posts no event, and ignores a child that
    // is no choice. With `quiet` the choice is not shown.
    void SetChoice(control* child, bool quiet);
    // The child at a position, from 1; null where there is none.
    control* ChildAt(int position) const;

    control* chosen = nullptr; // a child clears this when it is destroyed

protected:
    virtual void showchoice() = 0;
    virtual bool ischoice(const control* child) const = 0;
    // Appends the value that the child, which is never null, stands for. True when that is an explicit value, which
    // even a numeric variable gets in place of the position.
    virtual bool choicevalue(const control* child, DynStr& value) const = 0;

private:
    control* ChildForUse() const;
};
