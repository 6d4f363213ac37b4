#pragma once

#include "window/builtins/targets.h"

#include <morvane/field_creator.h>

// CREATE and CLONE, for one window.
class CreateRequest : public CopiedRequest<CreateRequest> {
public:
    void Apply(reportscreen* window) override;
    // Whether, in a copy of the frame's CREATE, the parent is the frame's menu bar or toolbar (null when it has none).
    // The copy then goes to the window's own bar of that kind: one that the window made while the frame had none to
    // merge with answers to a number of its own, and the frame's number may name another of the window's fields, or
    // none.
    bool NamesFrameBar(const property* frameBar) const { return isCopy && frameBar && parent == frameBar->feq; }

    ObjectType type = ObjectType::None;
    const field* source = nullptr; // of a CLONE
    int equate = 0;                // 0 until one has been chosen
    int parent = 0;
    int position = 0; // of a menu entry among its siblings
    bool fromFrame = false;
    bool onToolbar = false;
    bool created = false;

private:
    bool CreateIn(reportscreen* window, FieldCreator& creator);
    bool CreateOnWindowToolbar(screen& window, FieldCreator& creator);
    bool CreateUnder(property& parentObject, ChildList* list, FieldCreator& creator) const;
};
