import js from '@eslint/js';
import tseslint from 'typescript-eslint';
import globals from 'globals';
import reactHooks from 'eslint-plugin-react-hooks';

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

// The layers below the screens never reach up into them.
const interditsSousEcrans = {
  patterns: [{ group: ['**/ui', '**/ui/*', '**/ui/**'], message: "Cette couche n'importe rien de web/ui." }],
};

// Test helpers (a test database, a test server, a component mounted for a
// test) carry these names; product code never imports them.
const aidesDeTest = {
  group: ['**/*DeTest', '**/*PourEssai', '**/outilsTest*'],
  message: 'Une aide de test ne sert qu’aux tests.',
};

// web/ui in layers: the shared parts (commun/, navigation/, the shell context)
// at the bottom, the screens above them, the shell and App.tsx on top. A
// screen folder imports the shared layers and the layers below web/ui, never
// another screen folder; nothing below the shell imports the shell.
const ECRANS_UI = ['aide', 'apercu', 'conflits', 'ecrans', 'equipe', 'formation', 'formulaire', 'module', 'rejoindre'];
function chemins(dossiers) {
  return dossiers.flatMap((d) => [`../${d}`, `../${d}/**`, `../../${d}`, `../../${d}/**`, `../../../${d}/**`]);
}
const zonesUi = [
  ...ECRANS_UI.map((ecran) => ({
    files: [`web/ui/${ecran}/**/*.{ts,tsx}`],
    ignores: ['**/*.test.{ts,tsx}', '**/*PourEssai.tsx'],
    rules: {
      '@typescript-eslint/no-restricted-imports': [
        'error',
        {
          patterns: [
            aidesDeTest,
            { group: chemins([...ECRANS_UI.filter((e) => e !== ecran), 'shell']), message: `web/ui/${ecran} n'importe que commun/, navigation/ et les couches sous web/ui.` },
          ],
        },
      ],
    },
  })),
  {
    files: ['web/ui/commun/**/*.{ts,tsx}', 'web/ui/navigation/**/*.{ts,tsx}', 'web/ui/contexteShell.ts'],
    ignores: ['**/*.test.{ts,tsx}'],
    rules: {
      '@typescript-eslint/no-restricted-imports': [
        'error',
        { patterns: [aidesDeTest, { group: chemins([...ECRANS_UI, 'shell']).concat(['./shell/**', ...ECRANS_UI.map((e) => `./${e}/**`)]), message: 'Les parties partagées ne dépendent d’aucun écran.' }] },
      ],
    },
  },
  {
    files: ['web/ui/shell/**/*.{ts,tsx}', 'web/ui/App.tsx', 'web/main.tsx'],
    ignores: ['**/*.test.{ts,tsx}'],
    rules: { '@typescript-eslint/no-restricted-imports': ['error', { patterns: [aidesDeTest] }] },
  },
];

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
    files: ['web/documents/**/*.ts', 'web/preferences/**/*.ts', 'web/collaboration/**/*.ts', 'web/access/**/*.ts', 'web/bridge/**/*.ts'],
    ignores: ['**/*.test.ts', '**/*DeTest.ts', '**/outilsTest*.ts'],
    rules: { '@typescript-eslint/no-restricted-imports': ['error', { patterns: [...interditsSousEcrans.patterns, aidesDeTest] }] },
  },
  ...zonesUi,
  {
    files: ['e2e/**', 'bench/**', 'tools/**', '*.config.*'],
    languageOptions: { globals: { ...globals.node } },
    // Page-side code evaluated by the browser is typed loosely on purpose.
    rules: { 'no-console': 'off', '@typescript-eslint/no-explicit-any': 'off' },
  },
  {
    files: ['web/**'],
    languageOptions: { globals: { ...globals.browser } },
    plugins: { 'react-hooks': reactHooks },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'error',
    },
  },
  {
    // A promise nobody awaits or catches loses its failure: type-aware check.
    files: ['web/**/*.{ts,tsx}'],
    languageOptions: { parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname } },
    rules: { '@typescript-eslint/no-floating-promises': 'error' },
  },
);
