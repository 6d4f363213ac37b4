// ACCEPT loops as a compiled procedure runs them, with C++ callables as their bodies.
#pragma once

#include <morvane/events.h>

#include <functional>

// Runs once for each event, and answers a Delivery value or one of the two below.
using AcceptBody = std::function<int()>;

// RETURN: the procedure leaves its loops through Mor$EndEventLoops.
constexpr int ReturnFromProcedure = 0x7E70;
// For the outer body of AcceptNested: runs the inner loop, and then ends the pass.
constexpr int EnterInnerLoop = 0x7E71;

// A procedure with one loop, for the thread's current window.
void Accept(const AcceptBody& body);

// A procedure with one loop inside another. A RETURN from the inner body keeps `keep` loops, and with 1 goes on as a
// pass of the outer loop that has come to its end. Answers whether the procedure's local variable, registers and stack
// pointer were as they should be wherever it went on.
bool AcceptNested(const AcceptBody& outer, const AcceptBody& inner, int keep = 0);
