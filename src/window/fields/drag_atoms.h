// The texts of drag and drop ids, kept once for the whole process: equal ids share one atom, which counts its uses.
#pragma once

class WxStaticAtom;

class DragAtoms {
public:
    // The atom of the text, with one use more; null for a null text.
    static WxStaticAtom* Intern(const char* text);
    // One use less; null is ignored.
    static void Release(WxStaticAtom* atom);
    // The text of the atom; empty for null.
    static const char* Text(const WxStaticAtom* atom);
    // Whether the atom is the one of FileDropId or of TextDropId.
    static bool IsSpecial(const WxStaticAtom* atom);
};
