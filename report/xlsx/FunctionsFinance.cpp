// Finance: annuities (PMT, IPMT, PPMT, PV, FV, NPER, RATE) and cash flows (NPV, IRR).
#include "FormulaEngine.h"

namespace xlsx::calc {

const std::span<const FunctionInfo> kFinanceFunctions;

}  // namespace xlsx::calc
