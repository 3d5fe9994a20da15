// The exponential's steps of the stack driver (lane_stack.h): the lanes
// that take its careful form (lane_careful_form.h), the exponentials of
// the eigenvalues, the rotation back, where each element is made right on
// its own (rotatedExponentials), and the careful lanes after it. No include
// guard: once per path, from lane_stack.h.

template <>
struct BatchState<MatrixFunction::Exp> {
  // The angle's quotient divides by delta + 0 (lane_closed_form.h).
  static constexpr bool plusZeroDelta = true;
  // The half-gaps r, for the off-diagonal, and in a careful group the
  // lanes its careful form serves.
  Vec* halfGaps;
  Mask* carefulLanes;
};
using ExpBatch = BatchState<MatrixFunction::Exp>;

template <>
VELQUIN_LANES void groupKind<MatrixFunction::Exp>(const ExpBatch& batch, uint64_t i, Vec a, Vec b,
                                                 Vec d, Vec& upper, Vec& lower,
                                                 Vec& /*quotient*/, Vec r, int& kind) {
  // Read into values first: used through the references, the eigenvalues
  // cost GCC 12's code for the whole batch 3 to 6% more time (AVX2,
  // AVX-512F).
  const Vec u = upper, l = lower;
  if (!everyLane(expPlainLanes(u, l))) {
    kind = carefulGroup;
    batch.carefulLanes[i] = carefulExpLanes(a, b, d, u, l);
  }
  batch.halfGaps[i] = r;
}

// With the one-step scaling where every eigenvalue of the group lies in
// [-708, 709], else of any double (the same bits in those lanes).
template <>
VELQUIN_LANES void eigenvalueFunctions<MatrixFunction::Exp>(const ExpBatch& /*batch*/,
                                                            const Vec* upper, const Vec* lower,
                                                            const int* kind, uint64_t groupCount,
                                                            Vec* g, Vec* h) {
  for (uint64_t i = 0; i < groupCount; ++i) {
    if (kind[i] == plainGroup) {
      g[i] = exponentialInRange(upper[i]);
      h[i] = exponentialInRange(lower[i]);
    } else {
      g[i] = exponential(upper[i]);
      h[i] = exponential(lower[i]);
    }
  }
}

template <>
VELQUIN_LANES void rotatedBack<MatrixFunction::Exp>(const ExpBatch& batch, uint64_t i, Vec theta,
                                                    Vec g, Vec h, const double* group, Vec& l11,
                                                    Vec& l12, Vec& l22) {
  rotatedExponentials(theta, g, h, batch.halfGaps[i], group, l11, l12, l22);
}

// The careful lanes from the block again, the others as they are.
template <>
VELQUIN_LANES void carefulResults<MatrixFunction::Exp>(const ExpBatch& batch, uint64_t i,
                                                       const double* group, Vec& l11, Vec& l12,
                                                       Vec& l22) {
  // Not an early return: with one, GCC 12 lays out the careful groups'
  // code so that it runs 6% slower on SSE2.
  if (anyLane(batch.carefulLanes[i])) {
    Vec a, m21, b, d, e11, e12, e22;
    loadBlocks(group, a, m21, b, d);
    carefulExponential(a, b, d, e11, e12, e22);
    l11 = select(batch.carefulLanes[i], e11, l11);
    l12 = select(batch.carefulLanes[i], e12, l12);
    l22 = select(batch.carefulLanes[i], e22, l22);
  }
}

// Every element is the rotation's or the careful form's, written with its
// batch: nothing is left for later.
template <>
struct Pending<MatrixFunction::Exp> {};

template <>
inline void writePending<MatrixFunction::Exp>(Pending<MatrixFunction::Exp>& /*pending*/) {}

template <>
VELQUIN_LANES void afterStoring<MatrixFunction::Exp>(const ExpBatch& /*batch*/,
                                                     const int* /*kind*/, const Vec* /*theta*/,
                                                     const Vec* /*g*/, const Vec* /*h*/,
                                                     const double* /*input*/,
                                                     double* /*output*/, uint64_t /*groupCount*/,
                                                     Pending<MatrixFunction::Exp>& /*pending*/) {}

template <>
VELQUIN_LANES bool runBatch<MatrixFunction::Exp>(const double* input, double* output,
                                                 uint64_t groupCount,
                                                 Pending<MatrixFunction::Exp>& pending) {
  Vec halfGaps[batchGroups];
  Mask carefulLanes[batchGroups];
  return batchSteps<MatrixFunction::Exp>({halfGaps, carefulLanes}, input, output, groupCount,
                                         pending);
}
