// Keeps every library of the build non-empty while its folders are still filling up.
namespace quellorin_build { int library_anchor = 0; }
