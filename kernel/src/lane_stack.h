// The stack driver: the symmetry test and the closed form of
// lane_closed_form.h over a whole matrix stack, a batch of groups of
// laneCount blocks at a time, with the blocks the formula does not serve
// routed to lane_careful_form.h. The third layer; one driver for every
// path, the portable one being a lane width of one, and for both matrix
// functions, the logarithm and the exponential, which share every step but
// the one that applies the function to the eigenvalues, their careful
// forms, and the last, where the exponential makes each element right on
// its own (rotatedExponentials). No include guard: once per path, after
// lane_careful_form.h.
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
// Each loop below is one short step over the batch: its iterations are
// independent, and the CPU overlaps them.
constexpr uint64_t batchBlocks = 64;
constexpr uint64_t batchGroups = batchBlocks / laneCount;

// Where the functions differ, each step names each function, and one it
// does not name stops the build there (-Wswitch, and this in the template's
// branches).
template <MatrixFunction function>
constexpr bool functionWithoutThisStep = false;

// Whether the angle's quotient divides by delta + 0 (lane_closed_form.h).
constexpr bool plusZeroDelta(MatrixFunction function) {
  switch (function) {
    case MatrixFunction::Log: return false;
    case MatrixFunction::Exp: return true;
  }
  return false;
}

template <MatrixFunction function>
VELQUIN_LANES bool runBatch(const double* input, double* output, uint64_t groupCount) {
  // Every select below is of values the same iteration computed: a select
  // into an array's own element would become a masked store.
  Vec upper[batchGroups], lower[batchGroups], quotient[batchGroups];
  // The exponential's off-diagonal needs the half-gap r.
  Vec halfGaps[batchGroups];
  int kind[batchGroups];
  // Blocks the formula does not serve (lane_careful_form.h): the
  // logarithm's inputs, the exponential's lanes.
  Vec upperBias[batchGroups], lowerBias[batchGroups];
  Mask upperFromDet[batchGroups], lowerFromDet[batchGroups], carefulExp[batchGroups];
  for (uint64_t i = 0; i < groupCount; ++i) {
    Vec a, m21, b, d;
    loadBlocks(input + 4 * laneCount * i, a, m21, b, d);
    if (anyAsymmetric(m21, b)) return false;
    Vec u, l, q, r;
    eigenvalues<plusZeroDelta(function)>(a, b, d, u, l, q, r);
    kind[i] = plainGroup;
    if constexpr (function == MatrixFunction::Log) {
      if (!everyLane(plainLanes(u, l))) {
        kind[i] = otherKindInputs(a, b, d, u, l, q, upperBias[i], lowerBias[i], upperFromDet[i],
                                  lowerFromDet[i]);
      }
    } else if constexpr (function == MatrixFunction::Exp) {
      if (!everyLane(expPlainLanes(u, l))) {
        kind[i] = carefulGroup;
        carefulExp[i] = carefulExpLanes(a, b, d, u, l);
      }
    } else {
      static_assert(functionWithoutThisStep<function>, "which blocks take the careful form");
    }
    upper[i] = u;
    lower[i] = l;
    quotient[i] = q;
    if constexpr (function == MatrixFunction::Exp) halfGaps[i] = r;
  }

  Vec g[batchGroups], h[batchGroups];
  if constexpr (function == MatrixFunction::Log) {
    // The logarithms: the reductions up to their divisions, then the rest;
    // a group with a careful or special block takes the logarithm of any
    // double.
    Vec upperF[batchGroups], upperS[batchGroups], upperK[batchGroups];
    Vec lowerF[batchGroups], lowerS[batchGroups], lowerK[batchGroups];
    for (uint64_t i = 0; i < groupCount; ++i) {
      if (kind[i] != carefulGroup) {
        logarithmReduce(upper[i], normalBias, upperF[i], upperS[i], upperK[i]);
        logarithmReduce(lower[i], normalBias, lowerF[i], lowerS[i], lowerK[i]);
      } else {
        logarithmOfAnyReduce(upper[i], upperBias[i], upperF[i], upperS[i], upperK[i]);
        logarithmOfAnyReduce(lower[i], lowerBias[i], lowerF[i], lowerS[i], lowerK[i]);
      }
    }
    for (uint64_t i = 0; i < groupCount; ++i) {
      Vec gi, hi;
      if (kind[i] == plainGroup) {
        gi = logarithmFinish(upperF[i], upperS[i], upperK[i]);
        hi = logarithmFinish(lowerF[i], lowerS[i], lowerK[i]);
      } else {
        if (kind[i] == moderateGroup) {
          gi = logarithmFinish(upperF[i], upperS[i], upperK[i]);
          hi = logarithmFinish(lowerF[i], lowerS[i], lowerK[i]);
        } else {
          gi = logarithmOfAnyFinish(upper[i], upperF[i], upperS[i], upperK[i]);
          hi = logarithmOfAnyFinish(lower[i], lowerF[i], lowerS[i], lowerK[i]);
        }
        smallerFromDeterminant(gi, hi, upperFromDet[i], lowerFromDet[i]);
      }
      g[i] = gi;
      h[i] = hi;
    }
  } else if constexpr (function == MatrixFunction::Exp) {
    // The exponentials: with the one-step scaling where every eigenvalue
    // of the group lies in [-708, 709], else of any double (the same bits
    // in those lanes).
    for (uint64_t i = 0; i < groupCount; ++i) {
      if (kind[i] == plainGroup) {
        g[i] = exponentialInRange(upper[i]);
        h[i] = exponentialInRange(lower[i]);
      } else {
        g[i] = exponential(upper[i]);
        h[i] = exponential(lower[i]);
      }
    }
  } else {
    static_assert(functionWithoutThisStep<function>, "the function of the eigenvalues");
  }

  // The angle: the arctangent's reduction, then the rest.
  Vec t[batchGroups], hi[batchGroups], lo[batchGroups];
  for (uint64_t i = 0; i < groupCount; ++i) arctangentReduce(quotient[i], t[i], hi[i], lo[i]);
  Vec theta[batchGroups];
  for (uint64_t i = 0; i < groupCount; ++i) {
    theta[i] = halfAngle(arctangentFinish(quotient[i], t[i], hi[i], lo[i]));
  }

  for (uint64_t i = 0; i < groupCount; ++i) {
    Vec l11, l12, l22;
    if constexpr (function == MatrixFunction::Log) {
      rotated(theta[i], g[i], h[i], l11, l12, l22);
    } else if constexpr (function == MatrixFunction::Exp) {
      rotatedExponentials(theta[i], g[i], h[i], halfGaps[i], input + 4 * laneCount * i, l11, l12,
                          l22);
    } else {
      static_assert(functionWithoutThisStep<function>, "the rotation back");
    }
    if (kind[i] == carefulGroup) {
      if constexpr (function == MatrixFunction::Exp) {
        // The careful lanes from the block again, the others as they are.
        if (anyLane(carefulExp[i])) {
          Vec a, m21, b, d, e11, e12, e22;
          loadBlocks(input + 4 * laneCount * i, a, m21, b, d);
          carefulExponential(a, b, d, e11, e12, e22);
          l11 = select(carefulExp[i], e11, l11);
          l12 = select(carefulExp[i], e12, l12);
          l22 = select(carefulExp[i], e22, l22);
        }
      }
      quietNaNs(l11, l12, l22);
    }
    storeBlocks(output + 4 * laneCount * i, l11, l12, l22);
  }
  return true;
}

// Blocks tested and transformed one at a time, with the stack's contract:
// where a batch holds a failing block, the wider paths hand it to this
// (on the portable path), which writes the blocks before that one.
using OneBlockAtATime = bool (*)(MatrixFunction function, const double* input, double* output,
                                 uint64_t blockCount);

// The stack, a batch at a time. The last blocks that fill no group are run
// as one group padded with identity blocks, copied in and out a double at
// a time through volatile accesses: left to itself, a compiler may widen
// such a copy into masked vector loads and stores over the whole group,
// which touch (masked-off) memory past the end of the stack, where an
// emulator of those instructions may fault.
template <MatrixFunction function>
VELQUIN_LANES bool runStack(const double* input, double* output, uint64_t blockCount,
                            OneBlockAtATime oneBlockAtATime) {
  const uint64_t groupCount = blockCount / laneCount;
  for (uint64_t k = 0; k < groupCount; k += batchGroups) {
    const uint64_t groups = groupCount - k < batchGroups ? groupCount - k : batchGroups;
    const uint64_t first = 4 * laneCount * k;
    // A batch the one-block walk passes (were the two symmetry tests ever
    // to disagree) is written by it, and the stack goes on.
    if (!runBatch<function>(input + first, output + first, groups) &&
        !oneBlockAtATime(function, input + first, output + first, laneCount * groups)) {
      return false;
    }
  }
  const uint64_t k = laneCount * groupCount;
  const uint64_t rest = blockCount - k;
  if (rest == 0) return true;
  double padded[4 * laneCount];
  copyOneByOne(padded, input + 4 * k, 4 * rest);
  for (uint64_t i = 4 * rest; i < 4 * laneCount; ++i) {
    padded[i] = i % 4 == 0 || i % 4 == 3 ? 1.0 : 0.0;
  }
  if (!runBatch<function>(padded, padded, 1)) {
    return oneBlockAtATime(function, input + 4 * k, output + 4 * k, rest);
  }
  copyOneByOne(output + 4 * k, padded, 4 * rest);
  return true;
}

// The path's stack operations: each function a function of its own, so
// that each is compiled, and its registers allocated, on its own, and the
// entry of the path's KernelPath. The fallback is the portable path's.
bool logStack(const double* input, double* output, uint64_t blockCount) {
  return runStack<MatrixFunction::Log>(input, output, blockCount, portable::oneBlockAtATime);
}

bool expStack(const double* input, double* output, uint64_t blockCount) {
  return runStack<MatrixFunction::Exp>(input, output, blockCount, portable::oneBlockAtATime);
}

// No default: a function added to MatrixFunction fails to compile here
// until it has its stack operation.
bool stack(MatrixFunction function, const double* input, double* output, uint64_t blockCount) {
  switch (function) {
    case MatrixFunction::Log: return logStack(input, output, blockCount);
    case MatrixFunction::Exp: return expStack(input, output, blockCount);
  }
  return false;  // not a MatrixFunction
}
