/*
 * Two macros turn each line of the list into an inline function of namespace glapi that counts the
 * call and passes its arguments on to the GL function of the same name with the gl prefix. The
 * functions share g_callCount and nothing else: they neither check glGetError nor compare with
 * cached state, so a redundant call has to be skipped by the caller. As with plain GL, a context
 * must be current on the calling thread. The macros are undefined after the list, which leaves
 * includers the functions, the counter and kBlendMax.
 */
#pragma once

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdint>

// Every GL entry point the renderer uses goes through these thin wrappers. Each call bumps
// one counter, which lets tests prove that the state caches skip redundant calls without
// a GL tracer. The counter costs one increment per call and is only read by tests.
namespace glapi {

// As an inline variable this is one object for the whole program; a static one would give each
// source file its own count. The increment is not atomic, so calls must not run on two threads at
// once.
inline uint64_t g_callCount = 0;

// Nothing here resets the count, so a measurement is the difference of two readings: 3 for one
// SetDepthState call, 0 for SetCulling with the flag already cached.
inline uint64_t CallCount() {
    return g_callCount;
}

// The MAX blend equation of EXT_blend_minmax, used by the "lighten" blend mode.
inline constexpr GLenum kBlendMax = 0x8008;

// Params and Args bring their own parentheses, which keeps the commas inside them from splitting
// the macro arguments. For example (ClearDepthf, (float d), (d)) yields void ClearDepthf(float d),
// which calls glClearDepthf(d).
#define MORVESSA_GL_WRAP(Name, Params, Args) \
    inline void Name Params {                \
        ++g_callCount;                       \
        gl##Name Args;                       \
    }
// For entry points with a result, such as CreateShader; the count goes up first because nothing
// can follow the return.
#define MORVESSA_GL_WRAP_RET(Ret, Name, Params, Args) \
    inline Ret Name Params {                          \
        ++g_callCount;                                \
        return gl##Name Args;                         \
    }

// Args must repeat the names of Params in GL's own order; two swapped arguments of the same type
// would still compile. A new entry point belongs in this list, above the #undef lines.
MORVESSA_GL_WRAP(ActiveTexture, (GLenum unit), (unit))
MORVESSA_GL_WRAP(AttachShader, (GLuint p, GLuint s), (p, s))
MORVESSA_GL_WRAP(BindAttribLocation, (GLuint p, GLuint i, const char* n), (p, i, n))
MORVESSA_GL_WRAP(BindTexture, (GLenum t, GLuint tex), (t, tex))
MORVESSA_GL_WRAP(BlendEquation, (GLenum m), (m))
MORVESSA_GL_WRAP(BlendEquationSeparate, (GLenum c, GLenum a), (c, a))
MORVESSA_GL_WRAP(BlendFunc, (GLenum s, GLenum d), (s, d))
MORVESSA_GL_WRAP(BlendFuncSeparate, (GLenum sc, GLenum dc, GLenum sa, GLenum da), (sc, dc, sa, da))
MORVESSA_GL_WRAP(Clear, (GLbitfield m), (m))
MORVESSA_GL_WRAP(ClearColor, (float r, float g, float b, float a), (r, g, b, a))
MORVESSA_GL_WRAP(ClearDepthf, (float d), (d))
MORVESSA_GL_WRAP(ClearStencil, (GLint s), (s))
MORVESSA_GL_WRAP(CompileShader, (GLuint s), (s))
MORVESSA_GL_WRAP(CompressedTexImage2D,
                 (GLenum t, GLint l, GLenum f, GLsizei w, GLsizei h, GLint b, GLsizei n,
                  const void* d),
                 (t, l, f, w, h, b, n, d))
MORVESSA_GL_WRAP_RET(GLuint, CreateProgram, (), ())
MORVESSA_GL_WRAP_RET(GLuint, CreateShader, (GLenum t), (t))
MORVESSA_GL_WRAP(CullFace, (GLenum m), (m))
MORVESSA_GL_WRAP(DeleteProgram, (GLuint p), (p))
MORVESSA_GL_WRAP(DeleteShader, (GLuint s), (s))
MORVESSA_GL_WRAP(DeleteTextures, (GLsizei n, const GLuint* t), (n, t))
MORVESSA_GL_WRAP(DepthFunc, (GLenum f), (f))
MORVESSA_GL_WRAP(DepthMask, (GLboolean m), (m))
MORVESSA_GL_WRAP(DetachShader, (GLuint p, GLuint s), (p, s))
MORVESSA_GL_WRAP(Disable, (GLenum c), (c))
MORVESSA_GL_WRAP(DisableVertexAttribArray, (GLuint i), (i))
MORVESSA_GL_WRAP(DrawElements, (GLenum m, GLsizei n, GLenum t, const void* i), (m, n, t, i))
MORVESSA_GL_WRAP(Enable, (GLenum c), (c))
MORVESSA_GL_WRAP(EnableVertexAttribArray, (GLuint i), (i))
MORVESSA_GL_WRAP(Finish, (), ())
MORVESSA_GL_WRAP(FrontFace, (GLenum m), (m))
MORVESSA_GL_WRAP(GenTextures, (GLsizei n, GLuint* t), (n, t))
MORVESSA_GL_WRAP(GenerateMipmap, (GLenum t), (t))
MORVESSA_GL_WRAP_RET(GLint, GetAttribLocation, (GLuint p, const char* n), (p, n))
MORVESSA_GL_WRAP_RET(GLint, GetUniformLocation, (GLuint p, const char* n), (p, n))
MORVESSA_GL_WRAP(GetShaderiv, (GLuint s, GLenum n, GLint* v), (s, n, v))
MORVESSA_GL_WRAP(GetShaderInfoLog, (GLuint s, GLsizei m, GLsizei* l, char* t), (s, m, l, t))
MORVESSA_GL_WRAP(GetProgramiv, (GLuint p, GLenum n, GLint* v), (p, n, v))
MORVESSA_GL_WRAP(GetProgramInfoLog, (GLuint p, GLsizei m, GLsizei* l, char* t), (p, m, l, t))
MORVESSA_GL_WRAP(LinkProgram, (GLuint p), (p))
MORVESSA_GL_WRAP(PixelStorei, (GLenum n, GLint v), (n, v))
MORVESSA_GL_WRAP(Scissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
MORVESSA_GL_WRAP(ShaderSource, (GLuint s, GLsizei n, const char* const* t, const GLint* l),
                 (s, n, t, l))
MORVESSA_GL_WRAP(TexImage2D,
                 (GLenum t, GLint l, GLint i, GLsizei w, GLsizei h, GLint b, GLenum f, GLenum ty,
                  const void* d),
                 (t, l, i, w, h, b, f, ty, d))
MORVESSA_GL_WRAP(TexParameteri, (GLenum t, GLenum n, GLint v), (t, n, v))
MORVESSA_GL_WRAP(Uniform1i, (GLint l, GLint v), (l, v))
MORVESSA_GL_WRAP(Uniform1f, (GLint l, float v), (l, v))
MORVESSA_GL_WRAP(Uniform2f, (GLint l, float x, float y), (l, x, y))
MORVESSA_GL_WRAP(Uniform3f, (GLint l, float x, float y, float z), (l, x, y, z))
MORVESSA_GL_WRAP(Uniform4f, (GLint l, float x, float y, float z, float w), (l, x, y, z, w))
MORVESSA_GL_WRAP(Uniform4fv, (GLint l, GLsizei n, const float* v), (l, n, v))
MORVESSA_GL_WRAP(UniformMatrix4fv, (GLint l, GLsizei n, GLboolean t, const float* v), (l, n, t, v))
MORVESSA_GL_WRAP(UseProgram, (GLuint p), (p))
MORVESSA_GL_WRAP(VertexAttribPointer,
                 (GLuint i, GLint n, GLenum t, GLboolean norm, GLsizei s, const void* p),
                 (i, n, t, norm, s, p))
MORVESSA_GL_WRAP(Viewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))

#undef MORVESSA_GL_WRAP
#undef MORVESSA_GL_WRAP_RET

}  // namespace glapi
