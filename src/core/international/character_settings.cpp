#include "core/international/character_settings.h"

#include "foundation/collation/intl_tables.h"

#include <windows.h>

#include <algorithm>
#include <bitset>

namespace {

constexpr unsigned FirstNationalCharacter = 128;
constexpr unsigned LastCharacter = 255;

CharacterTable WeightsOf(std::string_view sequence)
{
    std::bitset<256> listed;
    std::vector<std::uint8_t> order;
    for (const std::uint8_t character : sequence) {
        if (!listed[character])
            order.push_back(character);
        listed.set(character);
    }

    std::vector<std::uint8_t> codes = order;
    std::ranges::sort(codes);
    CharacterTable weights = defaultIntlTables.weights;
    for (size_t rank = 0; rank < order.size(); ++rank)
        weights[order[rank]] = codes[rank];
    return weights;
}

bool WindowsSortsBefore(char left, char right)
{
    const char leftText[] = {left, '\0'};
    const char rightText[] = {right, '\0'};
    return lstrcmpA(leftText, rightText) < 0;
}

} // namespace

void SetCollatingSequence(std::string_view sequence, bool isOem)
{
    std::string converted{sequence};
    (isOem ? OemToCharBuffA : CharToOemBuffA)(converted.data(), converted.data(), converted.size());
    intlTables.weights = WeightsOf(isOem ? converted : sequence);
    intlTables.oemWeights = WeightsOf(isOem ? sequence : converted);
}

std::string WindowsCollatingSequence()
{
    std::string sequence(1, '\0');
    for (unsigned code = 1; code < LastCharacter; ++code) {
        const char character = code;
        sequence.insert(std::upper_bound(sequence.begin() + 1, sequence.end(), character, WindowsSortsBefore),
                        character);
    }
    return sequence;
}

void ResetCasePairs()
{
    intlTables.casePartners = defaultIntlTables.casePartners;
    intlTables.classes = defaultIntlTables.classes;
}

void SetCasePairs(std::string_view upperCase, std::string_view lowerCase)
{
    CharacterTable& partners = intlTables.casePartners;
    CharacterTable& classes = intlTables.classes;
    std::fill(partners.begin() + FirstNationalCharacter, partners.end(), 0);
    std::fill(classes.begin() + FirstNationalCharacter, classes.end(), 0);

    for (size_t index = 0; index < upperCase.size(); ++index) {
        const std::uint8_t upper = upperCase[index];
        const std::uint8_t lower = lowerCase[index];
        if (upper < FirstNationalCharacter || lower < FirstNationalCharacter)
            continue;
        partners[upper] = lower;
        partners[lower] = upper;
        classes[upper] = CharacterClass::Upper;
        classes[lower] = CharacterClass::Lower;
    }
}

void SetWindowsCasePairs()
{
    std::string upperCase;
    for (unsigned code = FirstNationalCharacter; code <= LastCharacter; ++code) {
        if (IsCharUpperA(code))
            upperCase += code;
    }
    std::string lowerCase = upperCase;
    CharLowerBuffA(lowerCase.data(), lowerCase.size());
    SetCasePairs(upperCase, lowerCase);
}

void SetDigraphs(const std::vector<std::string>& items)
{
    constexpr size_t TripleSize = 3;
    DigraphTable digraphs{};
    size_t count = 0;
    for (std::string_view rest : items) {
        while (rest.size() >= TripleSize && count < digraphs.size()) {
            rest.copy(reinterpret_cast<char*>(&digraphs[count++]), TripleSize);
            rest.remove_prefix(TripleSize);
            rest.remove_prefix(rest.starts_with(','));
        }
    }
    intlTables.digraphs = digraphs;
    CharToOemBuffA(reinterpret_cast<char*>(&digraphs), reinterpret_cast<char*>(&intlTables.oemDigraphs),
                   sizeof digraphs);
}
