// What the closes take from the opens.
#pragma once

class reportscreen;

// Hands a free that another thread asked for while the window's thread was inside its OPEN to the window now open.
void HandOverFreeAskedInOpen(reportscreen* window);
