import js from '@eslint/js';
import tseslint from 'typescript-eslint';
import globals from 'globals';

const interditsMoteur = {
  paths: [
    { name: 'react', message: 'web/engine ne dépend pas de React.' },
    { name: 'react-dom', message: 'web/engine ne dépend pas de React.' },
  ],
  patterns: [
    { group: ['react/*', 'react-dom/*'], message: 'web/engine ne dépend pas de React.' },
    { group: ['**/ui', '**/ui/*', '**/ui/**'], message: "web/engine n'importe rien de web/ui." },
    { group: ['**/documents', '**/documents/*', '**/documents/**'], message: "web/engine n'importe rien de web/documents." },
  ],
};

export default tseslint.config(
  { ignores: ['dist/**', 'build/**', 'node_modules/**', 'host/**'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    rules: {
      'no-console': ['error', { allow: ['error'] }],
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
    },
  },
  {
    files: ['web/engine/**/*.ts'],
    rules: {
      'no-restricted-imports': ['error', interditsMoteur],
      '@typescript-eslint/no-restricted-imports': ['error', { ...interditsMoteur, paths: interditsMoteur.paths.map((p) => ({ ...p, allowTypeImports: false })) }],
    },
  },
  {
    files: ['e2e/**', 'bench/**', 'tools/**', '*.config.*'],
    languageOptions: { globals: { ...globals.node } },
    rules: { 'no-console': 'off' },
  },
  {
    files: ['web/**'],
    languageOptions: { globals: { ...globals.browser } },
  },
);
