#include "support/window/accept_loop.h"

extern "C" {

int RunAcceptBody(const AcceptBody* body)
{
    return (*body)();
}

int CompiledProcedure(const AcceptBody* outer, const AcceptBody* inner, int keep);
}

static_assert(ReturnFromProcedure == 0x7E70 && EnterInnerLoop == 0x7E71, "as in compiled_procedure.S");

void Accept(const AcceptBody& body)
{
    CompiledProcedure(&body, nullptr, 0);
}

bool AcceptNested(const AcceptBody& outer, const AcceptBody& inner, int keep)
{
    return CompiledProcedure(&outer, &inner, keep) != 0;
}
