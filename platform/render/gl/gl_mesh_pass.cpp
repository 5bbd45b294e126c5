// Meshes: their GPU buffers, and the instanced passes that draw them, opaque and see-through.
#include "platform/render/gl/gl_renderer_impl.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

namespace engine::gl {

// Mesh ids count from 1, so id 3 lives in slot 2 and id 0 is not valid. The first upload for an id
// creates its vertex array and buffers; a later one replaces only the buffer contents and index
// counts.
void GlRenderer::upload_mesh(MeshId id, const MeshData& mesh) {
  if (gpu_meshes_.size() < id) gpu_meshes_.resize(id);
  GpuMesh& g = gpu_meshes_[id - 1];
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    float_attribute(0, 3, sizeof(Vertex), offsetof(Vertex, position));
    float_attribute(1, 3, sizeof(Vertex), offsetof(Vertex, normal));
    float_attribute(2, 4, sizeof(Vertex), offsetof(Vertex, color));
    float_attribute(3, 1, sizeof(Vertex), offsetof(Vertex, emissive));
    // The vertex array remembers this element buffer, which is why the index upload below needs no
    // bind of its own.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
    // Five vec4 per instance, 16 bytes apart: the four columns of the world matrix, then the tint
    // at byte 64.
    for (GLuint i = 0; i < 5; ++i)
      float_attribute(kInstanceLoc + i, 4, sizeof(MeshInstance), i * 16, 1);
  }
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(Vertex)),
               mesh.vertices.data(), GL_STATIC_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
               mesh.indices.data(), GL_STATIC_DRAW);
  // Unbound so that a later element buffer bind cannot replace the one this mesh remembers.
  glBindVertexArray(0);
  g.opaque = static_cast<GLsizei>(mesh.opaque_index_count);
  g.total = static_cast<GLsizei>(mesh.indices.size());
}

// Lays the instances of all batches end to end in one array and notes where each batch starts. It
// must run before draw_meshes, which relies on those starts and on the translucent order, and it
// needs eye_ to be current because every sort measures from it.
void GlRenderer::gather_instances(const FrameList& frame) {
  instances_.clear();
  batch_first_.assign(frame.batch_count, 0);
  translucent_order_.clear();
  std::vector<float>& batch_far = batch_far_;
  batch_far.assign(frame.batch_count, 0.0f);
  for (std::size_t b = 0; b < frame.batch_count; ++b) {
    const MeshBatch& batch = frame.batches[b];
    batch_first_[b] = instances_.size();
    instances_.insert(instances_.end(), batch.instances.begin(), batch.instances.end());
    // Squared distance from the eye to the instance's translation column; the order is the same
    // without the square root.
    auto depth = [&](const MeshInstance& i) {
      const glm::vec3 d = glm::vec3(i.world[3]) - eye_;
      return glm::dot(d, d);
    };
    // Taken after the insert, which may reallocate and invalidate earlier iterators.
    auto first = instances_.begin() + static_cast<std::ptrdiff_t>(batch_first_[b]);
    if (!batch.translucent && batch.translucent_indices == 0) {
      // Near to far, so that the depth test throws away the hidden parts of a dense swarm before
      // they are shaded.
      if (batch.instances.size() > 16)
        std::sort(first, instances_.end(), [&](const MeshInstance& a, const MeshInstance& c) {
          return depth(a) < depth(c);
        });
      continue;
    }
    // Blending needs far to near. A mesh with both opaque and see-through indices is sorted this
    // way too, since both its passes share one instance range.
    std::sort(first, instances_.end(),
              [&](const MeshInstance& a, const MeshInstance& c) { return depth(a) > depth(c); });
    batch_far[b] = first == instances_.end() ? 0.0f : depth(*first);  // squared: only compared
    translucent_order_.push_back(b);
  }
  // Batches go by their farthest instance: squared distances 25, 100 and 4 give the order 1, 0, 2.
  // Instances of different batches are never interleaved.
  std::sort(translucent_order_.begin(), translucent_order_.end(),
            [&](std::size_t a, std::size_t b) { return batch_far[a] > batch_far[b]; });
  // A still scene (the podium, a paused run) sends the same instances again: keep the buffer.
  const std::size_t bytes = instances_.size() * sizeof(MeshInstance);
  // The comparison comes after sorting, so a camera move that changes the order also causes an
  // upload. The zero test keeps memcmp away from the null pointers empty vectors may give.
  if (instances_.size() == uploaded_.size() &&
      (bytes == 0 || std::memcmp(instances_.data(), uploaded_.data(), bytes) == 0))
    return;
  // This copy must match what instance_vbo_ holds, or the test above would skip an upload that is
  // needed.
  uploaded_ = instances_;
  glBindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), instances_.data(), GL_STREAM_DRAW);
}

// Core GL 3.3 and ES 3.0 have no base instance for a draw call, so the attribute pointers are
// moved to the batch's first instance instead. The vertex array keeps them, so they are set again
// before each instanced draw.
void GlRenderer::bind_instances(const GpuMesh& mesh, std::size_t first) {
  glBindVertexArray(mesh.vao);
  glBindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
  for (GLuint i = 0; i < 5; ++i)
    glVertexAttribPointer(kInstanceLoc + i, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                          reinterpret_cast<const void*>(first * sizeof(MeshInstance) + i * 16));
}

// Draws one index range for every instance of the batch and returns the number of draw calls
// issued. GL wants the range start in bytes: index 36 becomes offset 144.
int GlRenderer::draw_batch_range(const MeshBatch& batch, std::size_t first, GLsizei first_index,
                                 GLsizei count) {
  const GpuMesh& mesh = gpu_meshes_[batch.mesh - 1];
  const void* offset =
      reinterpret_cast<const void*>(static_cast<std::size_t>(first_index) * sizeof(std::uint32_t));
  glUniform1f(unlit_location_, batch.unlit ? 1.0f : 0.0f);
  glUniform1f(outline_location_, batch.outlined ? outline_ : 0.0f);
  const auto n = static_cast<GLsizei>(batch.instances.size());
  if (instancing()) {
    bind_instances(mesh, first);
    glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, offset, n);
    return 1;
  }
  // One plain draw per instance: the instance values become constant attributes.
  glBindVertexArray(mesh.vao);
  // A constant attribute is read only while its array is disabled. That switch belongs to the
  // mesh's vertex array, so it is turned back on after the loop for instanced draws.
  for (GLuint i = 0; i < 5; ++i) glDisableVertexAttribArray(kInstanceLoc + i);
  for (GLsizei k = 0; k < n; ++k) {
    const MeshInstance& inst = instances_[first + static_cast<std::size_t>(k)];
    for (GLuint i = 0; i < 4; ++i)
      glVertexAttrib4fv(kInstanceLoc + i, glm::value_ptr(inst.world[static_cast<int>(i)]));
    glVertexAttrib4fv(kInstanceLoc + 4, glm::value_ptr(inst.tint));
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, offset);
  }
  for (GLuint i = 0; i < 5; ++i) glEnableVertexAttribArray(kInstanceLoc + i);
  return n;
}

int GlRenderer::draw_meshes(const FrameList& frame, bool translucent_pass) {
  int calls = 0;
  if (!translucent_pass) {
    for (std::size_t b = 0; b < frame.batch_count; ++b) {
      const MeshBatch& batch = frame.batches[b];
      if (!batch.translucent && batch.opaque_indices > 0)
        calls +=
            draw_batch_range(batch, batch_first_[b], 0, static_cast<GLsizei>(batch.opaque_indices));
    }
    return calls;
  }
  // Opaque indices come first in a mesh. With 36 opaque and 12 see-through ones, an ordinary batch
  // draws 12 from index 36 here, while a translucent batch, skipped by the opaque pass, draws all
  // 48 from 0.
  for (std::size_t b : translucent_order_) {
    const MeshBatch& batch = frame.batches[b];
    const GLsizei first = batch.translucent ? 0 : static_cast<GLsizei>(batch.opaque_indices);
    const GLsizei count =
        static_cast<GLsizei>(batch.opaque_indices + batch.translucent_indices) - first;
    if (count > 0) calls += draw_batch_range(batch, batch_first_[b], first, count);
  }
  return calls;
}

}  // namespace engine::gl
