// The logarithm's steps of the stack driver (lane_stack.h): the blocks that
// take its careful forms (lane_careful_form.h), the logarithms of the
// eigenvalues, the rotation back, where the lanes with an element the
// formula does not give are found, and those elements, made for a group of
// such blocks gathered from the stored batches and written over the
// rotation's. No include guard: once per path, from lane_stack.h.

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
  // The groups of the batch that may need their own elements, bit i for
  // group i: those with a lane the rotation step found, and the careful
  // ones (set by groupKind). The lanes the rotation step found, bit j for
  // lane j of group i in flaggedLanes[i]. On the portable path, whose
  // rotation GCC vectorizes across its one-block groups, which an integer
  // built across them would stop, the rotation step stores 1 or 0 per
  // group in `needed` instead, made bits after the rotation
  // (flaggedLanesOf reads either). The bit per group is set in the
  // rotation step too, not derived from the lanes after it: so the
  // AVX2 and AVX-512F paths take 1 to 5% less time.
  static_assert(batchGroups <= 64, "a bit for every group of a batch");
  uint64_t* flaggedGroups;
  uint64_t* carefulGroups;
  uint64_t* flaggedLanes;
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
    *batch.carefulGroups |= static_cast<uint64_t>(kind == carefulGroup) << i;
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

// The rotation, and whether the group may need its own elements
// (elementLanes): tested here, where theta, g, h, the rotation's s^2 and
// h - g are at hand, without a branch.
template <>
VELQUIN_LANES void rotatedBack<MatrixFunction::Log>(const LogBatch& batch, uint64_t i, Vec theta,
                                                    Vec g, Vec h, const double* /*group*/,
                                                    Vec& l11, Vec& l12, Vec& l22) {
  Vec s, c;
  sineCosine(theta, s, c);
  rotatedBy(s, c, g, h, l11, l12, l22);
  const Mask flagged = elementLanes(theta, s, g, h);
  if constexpr (laneCount == 1) {
    batch.needed[i] = zeroUnless(flagged, 1.0);
  } else {
    const uint64_t lanes = laneBits(flagged);
    batch.flaggedLanes[i] = lanes;
    *batch.flaggedGroups |= static_cast<uint64_t>(lanes != 0) << i;
  }
}

// The lanes of group i the rotation step found, bit j for lane j.
VELQUIN_LANES uint64_t flaggedLanesOf(const LogBatch& batch, uint64_t i) {
  if constexpr (laneCount == 1) {
    return laneBits(batch.needed[i] > 0.0);
  } else {
    return batch.flaggedLanes[i];
  }
}

// Its careful lanes took their careful inputs in the first step (and are
// gathered with the lanes the rotation step found, once the batch is
// stored).
template <>
VELQUIN_LANES void carefulResults<MatrixFunction::Log>(const LogBatch& /*batch*/, uint64_t /*i*/,
                                                       const double* /*group*/, Vec& /*l11*/,
                                                       Vec& /*l12*/, Vec& /*l22*/) {}

// The blocks gathered for their own elements, up to a group of them: each
// one's four elements as loadBlocks takes them, theta, g and h, 1 where it
// is careful (else 0), and where its stored result is.
template <>
struct Pending<MatrixFunction::Log> {
  double blocks[4 * laneCount];
  double theta[laneCount], g[laneCount], h[laneCount], careful[laneCount];
  double* results[laneCount];
  uint64_t count = 0;
};
using LogPending = Pending<MatrixFunction::Log>;

// The gathered blocks' elements (ownElements), as one group, each block's
// stored result read back and written again with them; the group's other
// places hold identity blocks, which keep the formula's elements. Out of
// line: a rare step, called from the stack driver and the batches.
template <>
VELQUIN_RARE void writePending<MatrixFunction::Log>(LogPending& pending) {
  const uint64_t count = pending.count;
  if (count == 0) return;
  double l11[laneCount], l12[laneCount], l22[laneCount];
  for (uint64_t j = 0; j < laneCount; ++j) {
    const bool held = j < count;
    double* block = pending.blocks + 4 * j;
    if (!held) {
      block[0] = block[3] = 1.0;
      block[1] = block[2] = 0.0;
      pending.theta[j] = pending.g[j] = pending.h[j] = pending.careful[j] = 0.0;
    }
    l11[j] = held ? pending.results[j][0] : 0.0;
    l12[j] = held ? pending.results[j][1] : 0.0;
    l22[j] = held ? pending.results[j][3] : 0.0;
  }
  Vec r11 = loadLanes(l11), r12 = loadLanes(l12), r22 = loadLanes(l22);
  const Mask careful = loadLanes(pending.careful) > 0.0;
  ownElements(pending.blocks, loadLanes(pending.theta), loadLanes(pending.g),
              loadLanes(pending.h), anyLane(careful) ? &careful : nullptr, r11, r12, r22);
  storeLanes(l11, r11);
  storeLanes(l12, r12);
  storeLanes(l22, r22);
  for (uint64_t j = 0; j < count; ++j) {
    double* result = pending.results[j];
    result[0] = l11[j];
    result[1] = result[2] = l12[j];
    result[3] = l22[j];
  }
  pending.count = 0;
}

// The lanes of group i that may need their own elements (flaggedLanes, as
// the rotation step found them), and its careful lanes (`careful`, null in
// a group without), each gathered with what its elements are made of,
// `group` the group's blocks and `result` its stored results; a full group
// of them made at once. Lane by lane through the set bits: a test of every
// lane would branch on a different lane in each such group. Inline, with
// the lanes as the rotation step found them: called out of line, and
// finding them again (a sine and a cosine of the group), it cost the
// portable path 3 to 4% more time, SSE2 1 to 2% and AVX2 3%.
VELQUIN_LANES void gatherLanes(LogPending& pending, const Mask* careful, uint64_t flaggedLanes,
                              Vec theta, Vec g, Vec h, const double* group, double* result) {
  const Vec carefulOnes = careful != nullptr ? zeroUnless(*careful, 1.0) : Vec(0.0);
  constexpr uint64_t everyLaneBits = (uint64_t{1} << laneCount) - 1;
  const uint64_t needed = laneBits(carefulOnes > 0.0) | flaggedLanes;
  if (needed == everyLaneBits) {
    // Every lane (a group of careful blocks, say): made where it is.
    Vec l11, l21, l12, l22;
    loadBlocks(result, l11, l21, l12, l22);
    ownElements(group, theta, g, h, careful, l11, l12, l22);
    storeBlocks(result, l11, l12, l22);
    return;
  }
  double thetaLanes[laneCount], gLanes[laneCount], hLanes[laneCount], carefulLanes[laneCount];
  storeLanes(thetaLanes, theta);
  storeLanes(gLanes, g);
  storeLanes(hLanes, h);
  storeLanes(carefulLanes, carefulOnes);
  for (uint64_t lanes = needed; lanes != 0; lanes &= lanes - 1) {
    const uint64_t j = lowestSetBit(lanes), n = pending.count;
    for (uint64_t e = 0; e < 4; ++e) pending.blocks[4 * n + e] = group[4 * j + e];
    pending.theta[n] = thetaLanes[j];
    pending.g[n] = gLanes[j];
    pending.h[n] = hLanes[j];
    pending.careful[n] = carefulLanes[j];
    pending.results[n] = result + 4 * j;
    pending.count = n + 1;
    if (n + 1 == laneCount) writePending<MatrixFunction::Log>(pending);
  }
}

// The groups the batch flagged, gathered lane by lane (gatherLanes).
template <>
VELQUIN_LANES void afterStoring<MatrixFunction::Log>(const LogBatch& batch, const int* kind,
                                                     const Vec* theta, const Vec* g,
                                                     const Vec* h, const double* input,
                                                     double* output, uint64_t groupCount,
                                                     LogPending& pending) {
  uint64_t groups = *batch.flaggedGroups | *batch.carefulGroups;
  if constexpr (laneCount == 1) {
    for (uint64_t i = 0; i < groupCount; ++i) groups |= flaggedLanesOf(batch, i) << i;
  }
  for (; groups != 0; groups &= groups - 1) {
    const uint64_t i = lowestSetBit(groups);
    const Mask* careful = kind[i] == carefulGroup ? &batch.carefulLanes[i] : nullptr;
    gatherLanes(pending, careful, flaggedLanesOf(batch, i), theta[i], g[i], h[i],
                input + 4 * laneCount * i, output + 4 * laneCount * i);
  }
}

template <>
VELQUIN_LANES bool runBatch<MatrixFunction::Log>(const double* input, double* output,
                                                 uint64_t groupCount, LogPending& pending) {
  Vec upperBias[batchGroups], lowerBias[batchGroups];
  Mask upperFromDet[batchGroups], lowerFromDet[batchGroups], carefulLanes[batchGroups];
  uint64_t flaggedGroups = 0, carefulGroups = 0;
  uint64_t flaggedLanes[laneCount == 1 ? 1 : batchGroups];
  Vec needed[laneCount == 1 ? batchGroups : 1];
  return batchSteps<MatrixFunction::Log>({upperBias, lowerBias, upperFromDet, lowerFromDet,
                                          carefulLanes, &flaggedGroups, &carefulGroups,
                                          flaggedLanes, needed},
                                         input, output, groupCount, pending);
}
