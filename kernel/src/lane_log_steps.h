// The logarithm's steps of the stack driver (lane_stack.h): the blocks that
// take its careful forms (lane_careful_form.h), the logarithms of the
// eigenvalues, and the rotation back. No include guard: once per path,
// from lane_stack.h.

template <>
struct BatchState<MatrixFunction::Log> {
  // The angle's quotient divides by delta as it is (lane_closed_form.h).
  static constexpr bool plusZeroDelta = false;
  // The inputs of the logarithms of a group that is not plain: the
  // exponent biases of its careful lanes, and which lanes take a
  // determinant for either eigenvalue.
  Vec* upperBias;
  Vec* lowerBias;
  Mask* upperFromDet;
  Mask* lowerFromDet;
};
using LogBatch = BatchState<MatrixFunction::Log>;

template <>
VELQUIN_LANES void groupKind<MatrixFunction::Log>(const LogBatch& batch, uint64_t i, Vec a, Vec b,
                                                 Vec d, Vec& upper, Vec& lower, Vec& quotient,
                                                 Vec /*r*/, int& kind) {
  if (!everyLane(plainLanes(upper, lower))) {
    kind = otherKindInputs(a, b, d, upper, lower, quotient, batch.upperBias[i], batch.lowerBias[i],
                           batch.upperFromDet[i], batch.lowerFromDet[i]);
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
    } else {
      if (kind[i] == moderateGroup) {
        gi = logarithmFinish(upperF[i], upperS[i], upperK[i]);
        hi = logarithmFinish(lowerF[i], lowerS[i], lowerK[i]);
      } else {
        gi = logarithmOfAnyFinish(upper[i], upperF[i], upperS[i], upperK[i]);
        hi = logarithmOfAnyFinish(lower[i], lowerF[i], lowerS[i], lowerK[i]);
      }
      smallerFromDeterminant(gi, hi, batch.upperFromDet[i], batch.lowerFromDet[i]);
    }
    g[i] = gi;
    h[i] = hi;
  }
}

template <>
VELQUIN_LANES void rotatedBack<MatrixFunction::Log>(const LogBatch& /*batch*/, uint64_t /*i*/,
                                                    Vec theta, Vec g, Vec h,
                                                    const double* /*group*/, Vec& l11, Vec& l12,
                                                    Vec& l22) {
  rotated(theta, g, h, l11, l12, l22);
}

// Its careful lanes took their careful inputs in the first step.
template <>
VELQUIN_LANES void carefulResults<MatrixFunction::Log>(const LogBatch& /*batch*/, uint64_t /*i*/,
                                                       const double* /*group*/, Vec& /*l11*/,
                                                       Vec& /*l12*/, Vec& /*l22*/) {}

template <>
VELQUIN_LANES bool runBatch<MatrixFunction::Log>(const double* input, double* output,
                                                 uint64_t groupCount) {
  Vec upperBias[batchGroups], lowerBias[batchGroups];
  Mask upperFromDet[batchGroups], lowerFromDet[batchGroups];
  return batchSteps<MatrixFunction::Log>({upperBias, lowerBias, upperFromDet, lowerFromDet},
                                         input, output, groupCount);
}
