// Releasing a face tree: its nodes, the draw cells hung on them and the light
// volumes those cells keep.
#include "geometry/bsp/face_tree.h"

namespace kro {

// Each cell must sit on just one chain, cellList or one node's drawCells, since both are freed
// cell by cell. The fields are reset at the end, so a second call finds only nulls and does
// nothing.
void FaceTree::destroy() {
  deleteCellList(cellList);
  delete pyramidResult;
  deleteSubtree(root);
  delete sphereResult;
  delete[] faceStamps;
  cellList = nullptr;
  pyramidResult = nullptr;
  root = nullptr;
  sphereResult = nullptr;
  faceStamps = nullptr;
  stampedFaces = 0;
  sphereQueryNumber = 0;
}

void FaceTree::deleteSubtree(FaceTreeNode* node) {
  if (node == nullptr) return;
  deleteSubtree(node->front);
  deleteSubtree(node->back);
  deleteCellList(node->drawCells);
  delete node->faceList;
  delete node;
}

void FaceTree::deleteCellList(DrawCell* first) {
  while (first != nullptr) {
    DrawCell* const next = first->next;
    destroyCell(first);
    delete first;
    first = next;
  }
}

void FaceTree::destroyCell(DrawCell* cell) {
  cell->faces.clear();
  delete cell->outlines;
  cell->outlines = nullptr;
  clearClips(cell);
}

void FaceTree::clearNodeCells(FaceTreeNode* node) {
  for (DrawCell* cell = node->drawCells; cell != nullptr; cell = cell->next) clearClips(cell);
}

// Unlike deleteSubtree this needs a non-null node, because its kind is read at once. The cells
// stay linked and lose only their clips.
void FaceTree::clearCellsRecursive(FaceTreeNode* node) {
  if (node->kind == kFaceTreeSplit) {
    if (node->front != nullptr) clearCellsRecursive(node->front);
    if (node->back != nullptr) clearCellsRecursive(node->back);
  }
  clearNodeCells(node);
}

void FaceTree::clearClips(DrawCell* cell) {
  // destroy leaves the tree's root null, so a SolidBsp destructor run on the entry later has no
  // tree left to delete.
  for (KeyedListNode<SolidBsp>* at = cell->clips.head; at != nullptr; at = at->next) at->payload.destroy();
  cell->clips.clear();
}

}  // namespace kro
