// The stack driver: the symmetry test and the closed form of
// lane_closed_form.h over a whole matrix stack, a batch of groups of
// laneCount blocks at a time, with the blocks the formula does not serve
// routed to lane_careful_form.h. The third layer; one driver for every
// path, the portable one being a lane width of one, and for every function
// of the blocks (MatrixFunction), written once without naming any. The
// functions share every step but those the driver asks of each function
// below, which lane_<function>_steps.h gives. No include guard: once per
// path, after lane_careful_form.h.
//
// A group is laneCount consecutive blocks; loadBlocks gives each element
// (M11, M21, M12, M22) of the group's blocks as one Vec, lane i from block
// i, and storeBlocks writes L11, L12 (twice) and L22 back the same way.
// Lanes never mix, so a block's result does not depend on where it falls
// in a group or a batch.

// Whether any lane of a group fails the symmetry test |M12 - M21| > tol.
// Strict, and false for NaN.
VELQUIN_LANES bool anyAsymmetric(Vec m21, Vec m12) {
  return anyLane(clearSign(m12 - m21) > symmetryTolerance);
}

// Up to batchGroups groups, tested and then transformed; false, with
// nothing written, when a block fails the test.
//
// Why step by step over a batch: one group's operations are one long chain
// of dependent operations (a division, a polynomial, the next function),
// longer than the CPU keeps in flight, so a group run straight through
// leaves execution units idle while each step waits for the one before.
// Each loop of a step is one short step over the batch: its iterations are
// independent, and the CPU overlaps them.
//
// Every select of a step is of values the same iteration computed: a
// select into an array's own element would become a masked store.
constexpr uint64_t batchBlocks = 64;
constexpr uint64_t batchGroups = batchBlocks / laneCount;

// What the driver asks of each function, each specialized for the
// function in its lane_<function>_steps.h: its arrays, kept from one step
// to the next, and its steps. A function without them stops the build.
template <MatrixFunction function>
constexpr bool functionWithoutSteps = false;

// Where the function's arrays of a batch are, and plusZeroDelta: whether
// the angle's quotient divides by delta + 0 (lane_closed_form.h's
// eigenvalues). The arrays themselves are locals of the function's
// runBatch, each an object of its own: in one struct they would be one,
// whose members clang cannot prove readable in every iteration of a loop
// that reads them in some, so that it leaves such a loop unvectorized.
template <MatrixFunction function>
struct BatchState;

// What the function's batches leave to be written later in the stack,
// kept from one batch to the next by runStack, and writePending, which
// writes it: before the stack returns and before a batch goes to the
// one-block walk, so that the stack's contract holds.
template <MatrixFunction function>
struct Pending;

template <MatrixFunction function>
void writePending(Pending<function>& /*pending*/) {
  static_assert(functionWithoutSteps<function>, "what is left for later in the stack");
}

// Runs batchSteps over a batch with the function's arrays.
template <MatrixFunction function>
VELQUIN_LANES bool runBatch(const double* /*input*/, double* /*output*/, uint64_t /*groupCount*/,
                            Pending<function>& /*pending*/) {
  static_assert(functionWithoutSteps<function>,
                "a MatrixFunction without its steps: its lane_<function>_steps.h, "
                "included after the steps' declarations in lane_stack.h");
  return false;
}

template <MatrixFunction function>
VELQUIN_LANES bool batchSteps(const BatchState<function>& batch, const double* input,
                              double* output, uint64_t groupCount, Pending<function>& pending);

// Step 1, after the eigenvalues: group i's kind, plainGroup on entry, made
// moderateGroup or carefulGroup (lane_careful_form.h) where a block asks
// for more than the formula, with the inputs of the function's next step
// in place of upper, lower and quotient where the kind asks for others; r
// is the half-gap.
template <MatrixFunction function>
VELQUIN_LANES void groupKind(const BatchState<function>& /*batch*/, uint64_t /*i*/, Vec /*a*/,
                            Vec /*b*/, Vec /*d*/, Vec& /*upper*/, Vec& /*lower*/,
                            Vec& /*quotient*/, Vec /*r*/, int& /*kind*/) {
  static_assert(functionWithoutSteps<function>, "which blocks take the careful form");
}

// Step 2: g = F(upper) and h = F(lower) of every group, a loop (or more)
// over the batch.
template <MatrixFunction function>
VELQUIN_LANES void eigenvalueFunctions(const BatchState<function>& /*batch*/,
                                       const Vec* /*upper*/, const Vec* /*lower*/,
                                       const int* /*kind*/, uint64_t /*groupCount*/,
                                       Vec* /*g*/, Vec* /*h*/) {
  static_assert(functionWithoutSteps<function>, "the function of the eigenvalues");
}

// Step 4: group i's result from the angle theta and g, h; `group` is its
// four elements as loadBlocks takes them.
template <MatrixFunction function>
VELQUIN_LANES void rotatedBack(const BatchState<function>& /*batch*/, uint64_t /*i*/,
                               Vec /*theta*/, Vec /*g*/, Vec /*h*/, const double* /*group*/,
                               Vec& /*l11*/, Vec& /*l12*/, Vec& /*l22*/) {
  static_assert(functionWithoutSteps<function>, "the rotation back");
}

// Step 4 of a careful group, before its NaNs are made the one quiet NaN:
// its careful lanes' results in place of the rotation's.
template <MatrixFunction function>
VELQUIN_LANES void carefulResults(const BatchState<function>& /*batch*/, uint64_t /*i*/,
                                  const double* /*group*/, Vec& /*l11*/, Vec& /*l12*/,
                                  Vec& /*l22*/) {
  static_assert(functionWithoutSteps<function>, "the careful lanes after the rotation");
}

// Step 5, once every group of the batch is stored: what the function
// writes again over some blocks, from the block and the steps' arrays, now
// or later (pending).
template <MatrixFunction function>
VELQUIN_LANES void afterStoring(const BatchState<function>& /*batch*/, const int* /*kind*/,
                                const Vec* /*theta*/, const Vec* /*g*/, const Vec* /*h*/,
                                const double* /*input*/, double* /*output*/,
                                uint64_t /*groupCount*/, Pending<function>& /*pending*/) {
  static_assert(functionWithoutSteps<function>, "what is written after the groups");
}

// Every function's steps, one header each.
#include "lane_log_steps.h"
#include "lane_exp_steps.h"

// The steps of a batch, for every function.
template <MatrixFunction function>
VELQUIN_LANES bool batchSteps(const BatchState<function>& batch, const double* input,
                              double* output, uint64_t groupCount, Pending<function>& pending) {
  Vec upper[batchGroups], lower[batchGroups], quotient[batchGroups];
  int kind[batchGroups];
  for (uint64_t i = 0; i < groupCount; ++i) {
    Vec a, m21, b, d;
    loadBlocks(input + 4 * laneCount * i, a, m21, b, d);
    if (anyAsymmetric(m21, b)) return false;
    Vec u, l, q, r;
    eigenvalues<BatchState<function>::plusZeroDelta>(a, b, d, u, l, q, r);
    kind[i] = plainGroup;
    groupKind<function>(batch, i, a, b, d, u, l, q, r, kind[i]);
    upper[i] = u;
    lower[i] = l;
    quotient[i] = q;
  }

  Vec g[batchGroups], h[batchGroups];
  eigenvalueFunctions<function>(batch, upper, lower, kind, groupCount, g, h);

  // The angle: the arctangent's reduction, then the rest.
  Vec t[batchGroups], hi[batchGroups], lo[batchGroups];
  for (uint64_t i = 0; i < groupCount; ++i) arctangentReduce(quotient[i], t[i], hi[i], lo[i]);
  Vec theta[batchGroups];
  for (uint64_t i = 0; i < groupCount; ++i) {
    theta[i] = halfAngle(arctangentFinish(quotient[i], t[i], hi[i], lo[i]));
  }

  for (uint64_t i = 0; i < groupCount; ++i) {
    const double* group = input + 4 * laneCount * i;
    Vec l11, l12, l22;
    rotatedBack<function>(batch, i, theta[i], g[i], h[i], group, l11, l12, l22);
    if (kind[i] == carefulGroup) {
      carefulResults<function>(batch, i, group, l11, l12, l22);
      quietNaNs(l11, l12, l22);
    }
    storeBlocks(output + 4 * laneCount * i, l11, l12, l22);
  }
  afterStoring<function>(batch, kind, theta, g, h, input, output, groupCount, pending);
  return true;
}

// Blocks tested and transformed one at a time, with the stack's contract:
// where a batch holds a failing block, the wider paths hand it to this
// (on the portable path), which writes the blocks before that one.
using OneBlockAtATime = bool (*)(MatrixFunction function, const double* input, double* output,
                                 uint64_t blockCount);

// The stack, a batch at a time; a batch reads its blocks again after it
// has written its results (afterStoring), so the two never overlap. What
// the batches leave pending is written at the end, and before a batch
// with a failing block goes to the one-block walk. The last blocks that
// fill no group are run as one group padded with identity blocks, copied
// in and out a double at a time through volatile accesses: left to itself, a compiler may widen
// such a copy into masked vector loads and stores over the whole group,
// which touch (masked-off) memory past the end of the stack, where an
// emulator of those instructions may fault.
template <MatrixFunction function>
VELQUIN_LANES bool runStack(const double* input, double* output, uint64_t blockCount,
                            OneBlockAtATime oneBlockAtATime) {
  Pending<function> pending;
  const uint64_t groupCount = blockCount / laneCount;
  for (uint64_t k = 0; k < groupCount; k += batchGroups) {
    const uint64_t groups = groupCount - k < batchGroups ? groupCount - k : batchGroups;
    const uint64_t first = 4 * laneCount * k;
    if (runBatch<function>(input + first, output + first, groups, pending)) continue;
    writePending<function>(pending);
    // A batch the one-block walk passes (were the two symmetry tests ever
    // to disagree) is written by it, and the stack goes on.
    if (!oneBlockAtATime(function, input + first, output + first, laneCount * groups)) {
      return false;
    }
  }
  const uint64_t k = laneCount * groupCount;
  const uint64_t rest = blockCount - k;
  if (rest == 0) {
    writePending<function>(pending);
    return true;
  }
  double padded[4 * laneCount], result[4 * laneCount];
  copyOneByOne(padded, input + 4 * k, 4 * rest);
  for (uint64_t i = 4 * rest; i < 4 * laneCount; ++i) {
    padded[i] = i % 4 == 0 || i % 4 == 3 ? 1.0 : 0.0;
  }
  const bool passed = runBatch<function>(padded, result, 1, pending);
  writePending<function>(pending);
  if (!passed) return oneBlockAtATime(function, input + 4 * k, output + 4 * k, rest);
  copyOneByOne(output + 4 * k, result, 4 * rest);
  return true;
}

// The path's stack operation of one function: a function of its own for
// each, so that each is compiled, and its registers allocated, on its own.
// The fallback is the portable path's.
template <MatrixFunction function>
bool functionStack(const double* input, double* output, uint64_t blockCount) {
  return runStack<function>(input, output, blockCount, portable::oneBlockAtATime);
}

// The entry of the path's KernelPath.
bool stack(MatrixFunction function, const double* input, double* output, uint64_t blockCount) {
  switch (function) {
#define VELQUIN_STACK_CASE(name) \
  case MatrixFunction::name: return functionStack<MatrixFunction::name>(input, output, blockCount);
    VELQUIN_MATRIX_FUNCTIONS(VELQUIN_STACK_CASE)
#undef VELQUIN_STACK_CASE
  }
  return false;  // not a MatrixFunction
}
