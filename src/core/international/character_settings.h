// The settings that change how characters sort and which are letters. The caller holds the settings' lock.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The characters of the sequence trade their weights so as to sort in its order; all others keep their codes.
void SetCollatingSequence(std::string_view sequence, bool isOem);

// The characters 0 to 254 in the order in which Windows sorts them for the user.
std::string WindowsCollatingSequence();

void ResetCasePairs();

// Pairs the letters of two equally long lists. Only characters from 128 on can be changed.
void SetCasePairs(std::string_view upperCase, std::string_view lowerCase);
void SetWindowsCasePairs();

// Each item holds triples of a character and the two that it sorts as.
void SetDigraphs(const std::vector<std::string>& items);
