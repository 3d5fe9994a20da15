// The logarithm's steps of the stack driver (lane_stack.h): the blocks that
// take its careful forms (lane_careful_form.h), the logarithms of the
// eigenvalues, the rotation back, where the groups with an element the
// formula does not give are gathered, and those elements, written over the
// rotation's once the batch is stored. No include guard: once per path,
// from lane_stack.h.

template <>
struct BatchState<MatrixFunction::Log> {
  // The angle's quotient divides by delta as it is (lane_closed_form.h).
  static constexpr bool plusZeroDelta = false;
  // The inputs of the logarithms of a group that is not plain: the
  // exponent biases of its careful lanes, and which lanes take a
  // determinant for either eigenvalue; and which lanes are careful.
  Vec* upperBias;
  Vec* lowerBias;
  Mask* upperFromDet;
  Mask* lowerFromDet;
  Mask* carefulLanes;
  // Whether the rotation step found a lane of the group that may need its
  // own elements: 1 in such a lane, else 0 (lanes rather than anyLane's
  // answer, which, stored as an integer, keeps GCC from vectorizing the
  // portable path's rotation).
  Vec* needed;
};
using LogBatch = BatchState<MatrixFunction::Log>;

template <>
VELQUIN_LANES void groupKind<MatrixFunction::Log>(const LogBatch& batch, uint64_t i, Vec a, Vec b,
                                                 Vec d, Vec& upper, Vec& lower, Vec& quotient,
                                                 Vec /*r*/, int& kind) {
  if (!everyLane(plainLanes(upper, lower))) {
    kind = otherKindInputs(a, b, d, upper, lower, quotient, batch.upperBias[i], batch.lowerBias[i],
                           batch.upperFromDet[i], batch.lowerFromDet[i], batch.carefulLanes[i]);
  }
}

// The reductions up to their divisions, then the rest; a group with a
// careful or special block takes the logarithm of any double.
template <>
VELQUIN_LANES void eigenvalueFunctions<MatrixFunction::Log>(const LogBatch& batch,
                                                            const Vec* upper, const Vec* lower,
                                                            const int* kind, uint64_t groupCount,
                                                            Vec* g, Vec* h) {
  Vec upperF[batchGroups], upperS[batchGroups], upperK[batchGroups];
  Vec lowerF[batchGroups], lowerS[batchGroups], lowerK[batchGroups];
  for (uint64_t i = 0; i < groupCount; ++i) {
    if (kind[i] != carefulGroup) {
      logarithmReduce(upper[i], normalBias, upperF[i], upperS[i], upperK[i]);
      logarithmReduce(lower[i], normalBias, lowerF[i], lowerS[i], lowerK[i]);
    } else {
      logarithmOfAnyReduce(upper[i], batch.upperBias[i], upperF[i], upperS[i], upperK[i]);
      logarithmOfAnyReduce(lower[i], batch.lowerBias[i], lowerF[i], lowerS[i], lowerK[i]);
    }
  }
  for (uint64_t i = 0; i < groupCount; ++i) {
    Vec gi, hi;
    if (kind[i] == plainGroup) {
      gi = logarithmFinish(upperF[i], upperS[i], upperK[i]);
      hi = logarithmFinish(lowerF[i], lowerS[i], lowerK[i]);
    } else if (kind[i] == moderateGroup) {
      gi = logarithmFinish(upperF[i], upperS[i], upperK[i]);
      hi = logarithmFinish(lowerF[i], lowerS[i], lowerK[i]);
      smallerFromDeterminant(upper[i], lower[i], normalBias, normalBias, gi, hi,
                             batch.upperFromDet[i], batch.lowerFromDet[i]);
    } else {
      gi = logarithmOfAnyFinish(upper[i], upperF[i], upperS[i], upperK[i]);
      hi = logarithmOfAnyFinish(lower[i], lowerF[i], lowerS[i], lowerK[i]);
      smallerFromDeterminant(upper[i], lower[i], batch.upperBias[i], batch.lowerBias[i], gi, hi,
                             batch.upperFromDet[i], batch.lowerFromDet[i]);
    }
    g[i] = gi;
    h[i] = hi;
  }
}

// The rotation, and whether the group holds a lane whose elements the
// formula may not give (elementLanes): tested here, where theta, g and h
// are at hand, without a branch.
template <>
VELQUIN_LANES void rotatedBack<MatrixFunction::Log>(const LogBatch& batch, uint64_t i, Vec theta,
                                                    Vec g, Vec h, const double* /*group*/,
                                                    Vec& l11, Vec& l12, Vec& l22) {
  rotated(theta, g, h, l11, l12, l22);
  batch.needed[i] = zeroUnless(elementLanes(theta, g, h), 1.0);
}

// Its careful lanes took their careful inputs in the first step.
template <>
VELQUIN_LANES void carefulResults<MatrixFunction::Log>(const LogBatch& batch, uint64_t i,
                                                       const double* /*group*/, Vec& /*l11*/,
                                                       Vec& /*l12*/, Vec& /*l22*/) {
  batch.needed[i] = 1.0;
}

// The groups with a lane whose elements the formula may not give or with
// a careful lane, gathered; then their elements (ownElements), each
// group's stored result read back and written again with them.
template <>
VELQUIN_LANES void afterStoring<MatrixFunction::Log>(const LogBatch& batch, const int* kind,
                                                     const Vec* theta, const Vec* g,
                                                     const Vec* h, const double* input,
                                                     double* output, uint64_t groupCount) {
  // Gathered in a loop of its own: in the rotation's, each group's place
  // in the list would wait for the test of the one before.
  uint64_t gathered[batchGroups], count = 0;
  for (uint64_t i = 0; i < groupCount; ++i) {
    gathered[count] = i;
    count += anyLane(batch.needed[i] > 0.0) ? 1 : 0;
  }
  for (uint64_t j = 0; j < count; ++j) {
    const uint64_t i = gathered[j];
    double* result = output + 4 * laneCount * i;
    Vec l11, l21, l12, l22;
    loadBlocks(result, l11, l21, l12, l22);
    const Mask* careful = kind[i] == carefulGroup ? &batch.carefulLanes[i] : nullptr;
    ownElements(input + 4 * laneCount * i, theta[i], g[i], h[i], careful, l11, l12, l22);
    storeBlocks(result, l11, l12, l22);
  }
}

template <>
VELQUIN_LANES bool runBatch<MatrixFunction::Log>(const double* input, double* output,
                                                 uint64_t groupCount) {
  Vec upperBias[batchGroups], lowerBias[batchGroups];
  Mask upperFromDet[batchGroups], lowerFromDet[batchGroups], carefulLanes[batchGroups];
  Vec needed[batchGroups];
  return batchSteps<MatrixFunction::Log>({upperBias, lowerBias, upperFromDet, lowerFromDet,
                                          carefulLanes, needed},
                                         input, output, groupCount);
}
