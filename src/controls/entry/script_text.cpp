#include "controls/entry/script_text.h"

#include "foundation/os/uniscribe_api.h"
#include "foundation/os/wide_api.h"
#include "foundation/support/scopes.h"

#include <algorithm>
#include <numeric>
#include <optional>

void ScriptText::Clear()
{
    if (Analysis)
        UniscribeApi::Load()->Free(&Analysis);
    Analysis = nullptr;
    text_.clear();
    cells_.clear();
    glyphs_.clear();
    advances_.clear();
    width_ = 0;
    setting_ = {};
}

wchar_t ScriptText::MaskOf(HWND edit, bool passwordField)
{
    return passwordField ? LoadUnicodeLayer().SendMessageW(edit, EM_GETPASSWORDCHAR, 0, 0) : 0;
}

std::wstring ScriptText::ShownText(HWND edit, wchar_t mask)
{
    const WideApiTable& wide = LoadUnicodeLayer();
    std::wstring text(wide.GetWindowTextLengthW(edit), L'\0');
    text.resize(wide.GetWindowTextW(edit, text.data(), text.size() + 1));
    if (mask)
        std::ranges::fill(text, mask);
    return text;
}

ScriptText::Setting ScriptText::SettingOf(HDC dc, wchar_t mask) const
{
    return {dc, GetCurrentObject(dc, OBJ_FONT), GetTextAlign(dc) & TA_RTLREADING,
            !withoutUniscribe && UniscribeApi::Load(), mask};
}

void ScriptText::Update(HWND edit, HDC dc, bool passwordField)
{
    const wchar_t mask = MaskOf(edit, passwordField);
    std::wstring shown = ShownText(edit, mask);
    if (!dc || !setting_.dc || setting_ != SettingOf(dc, mask) || shown != text_)
        Lay(std::move(shown), edit, dc, mask);
}

void ScriptText::Analyse(HWND edit, HDC dc, bool passwordField)
{
    const wchar_t mask = MaskOf(edit, passwordField);
    Lay(ShownText(edit, mask), edit, dc, mask);
}

void ScriptText::Lay(std::wstring shown, HWND edit, HDC dc, wchar_t mask)
{
    Clear();
    text_ = std::move(shown);
    if (text_.empty())
        return;
    cells_.resize(text_.size());
    if (!mask)
        ClassifyCharacters();

    std::optional<WindowDC> ownDc;
    if (dc)
        setting_ = SettingOf(dc, mask);
    else
        dc = ownDc.emplace(edit).get();
    if (!AnalyseWithUniscribe(dc, mask != 0))
        AnalyseWithPlacement(dc);
}

void ScriptText::ClassifyCharacters()
{
    std::vector<WORD> kinds(text_.size()), directions(text_.size());
    LoadUnicodeLayer().GetStringTypeW(CT_CTYPE1, text_.data(), text_.size(), kinds.data());
    LoadUnicodeLayer().GetStringTypeW(CT_CTYPE2, text_.data(), text_.size(), directions.data());
    for (size_t i = 0; i < cells_.size(); ++i) {
        cells_[i].CharType1 = kinds[i];
        cells_[i].CharType2 = LOBYTE(directions[i]);
    }
}

bool ScriptText::AnalyseWithUniscribe(HDC dc, bool password)
{
    constexpr int WideCharacters = -1;
    constexpr int SpareGlyphs = 16; // which Uniscribe asks for, however short the text
    const UniscribeApi* api = withoutUniscribe ? nullptr : UniscribeApi::Load();
    if (!api)
        return false;
    const DWORD options = SSA_GLYPHS | SSA_FALLBACK | SSA_TAB | (GetTextAlign(dc) & TA_RTLREADING ? SSA_RTL : 0) |
                          (password ? SSA_PASSWORD : 0);
    SCRIPT_CONTROL control{};
    SCRIPT_STATE state{};
    if (FAILED(api->Analyse(dc, text_.c_str(), Length(), 2 * Length() + SpareGlyphs, WideCharacters, options, 0,
                            &control, &state, nullptr, nullptr, nullptr, &Analysis))) {
        if (Analysis)
            api->Free(&Analysis);
        Analysis = nullptr;
        return false;
    }
    FillFromAnalysis();
    return true;
}

void ScriptText::FillFromAnalysis()
{
    if (const SIZE* size = UniscribeApi::Load()->Size(Analysis))
        width_ = size->cx;
}

const ScriptText::ScriptCell& ScriptText::Cell(int index) const
{
    const ScriptCell& cell = cells_[index];
    if (Analysis && !cell.EdgesRead) {
        const UniscribeApi* api = UniscribeApi::Load();
        api->CPtoX(Analysis, index, FALSE, &cell.LeadX);
        api->CPtoX(Analysis, index, TRUE, &cell.TrailX);
        cell.EdgesRead = true;
    }
    return cell;
}

void ScriptText::AnalyseWithPlacement(HDC dc)
{
    constexpr DWORD LanguageOptions = GCP_DBCS | GCP_REORDER | GCP_USEKERNING | GCP_LIGATE | GCP_DIACRITIC;
    const DWORD options = (GetFontLanguageInfo(dc) & LanguageOptions) | GCP_GLYPHSHAPE;
    const size_t room = 2 * text_.size();
    std::wstring reordered(room, L'\0');
    std::vector<UINT> order(room);
    std::iota(order.begin(), order.end(), 0);
    glyphs_.resize(room);
    advances_.resize(room);

    GCP_RESULTSW placement{};
    placement.lStructSize = sizeof placement;
    placement.lpOutString = reordered.data();
    placement.lpOrder = options & GCP_REORDER ? order.data() : nullptr;
    placement.lpDx = advances_.data();
    placement.lpGlyphs = glyphs_.data();
    placement.nGlyphs = room;
    if (!LoadUnicodeLayer().GetCharacterPlacementW(dc, text_.data(), Length(), 0, &placement, options)) {
        glyphs_.clear();
        advances_.clear();
        return;
    }
    glyphs_.resize(std::min<size_t>(placement.nGlyphs, room));
    FillFromPlacement(order);
}

// Characters that share a glyph have the same display position, and so the same edges.
void ScriptText::FillFromPlacement(const std::vector<UINT>& order)
{
    std::vector<int> edges(advances_.size() + 1);
    std::partial_sum(advances_.begin(), advances_.end(), edges.begin() + 1);
    for (size_t i = 0; i < cells_.size(); ++i) {
        const size_t position = std::min<size_t>(order[i], advances_.size() - 1);
        ScriptCell& cell = cells_[i];
        cell.LeadX = edges[position + cell.RightToLeft()];
        cell.TrailX = edges[position + !cell.RightToLeft()];
        width_ = std::max(width_, edges[position + 1]);
    }
}

int ScriptText::FindLastChar(char character) const
{
    wchar_t wanted = L'.';
    if (character)
        MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, &character, 1, &wanted, 1);
    if (const size_t found = text_.rfind(wanted); found != text_.npos)
        return found + 1;
    return cells_.rend() - std::ranges::find_if(cells_.rbegin(), cells_.rend(), &ScriptCell::IsDigit);
}

void ScriptText::XToChar(int x, int& index, int& trailing) const
{
    index = trailing = 0;
    if (x < 0 || cells_.empty())
        return;
    if (x >= width_) {
        index = Length() - 1;
        trailing = 1;
        return;
    }
    if (Analysis) {
        UniscribeApi::Load()->XtoCP(Analysis, x, &index, &trailing);
        return;
    }
    for (int i = 0; i < Length(); ++i) {
        const auto [left, right] = std::minmax(cells_[i].LeadX, cells_[i].TrailX);
        if (x >= left && x <= right) {
            index = i;
            trailing = (x >= (left + right) / 2) != cells_[i].RightToLeft();
            return;
        }
    }
}

int ScriptText::CharEdgeX(int index, bool trailing) const
{
    if (index < 0 || index >= Length())
        return -1;
    return trailing ? Cell(index).TrailX : Cell(index).LeadX;
}

int ScriptText::CharToX(int caret) const
{
    if (cells_.empty())
        return 0;
    const int x = caret <= 0 ? Cell(0).LeadX : Cell(std::min(caret, Length()) - 1).TrailX;
    return x == width_ - 1 ? width_ : x;
}

void ScriptText::Draw(HDC dc, int x, int y, bool grey, const RECT* clip) const
{
    if (text_.empty())
        return;
    const COLORREF colour = grey ? SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT)) : GetTextColor(dc);
    const UINT options = clip ? ETO_CLIPPED : 0;
    if (Analysis) {
        UniscribeApi::Load()->Out(Analysis, x, y, options, clip, 0, 0, grey);
    } else {
        const std::wstring& shown = glyphs_.empty() ? text_ : glyphs_;
        LoadUnicodeLayer().ExtTextOutW(dc, x, y, options | (glyphs_.empty() ? 0 : ETO_GLYPH_INDEX), clip, shown.data(),
                                       shown.size(), advances_.empty() ? nullptr : advances_.data());
    }
    SetTextColor(dc, colour);
}
