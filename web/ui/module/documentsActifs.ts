// Switch for the document buttons of the module workspace ("Aperçu",
// "Imprimer", "Exporter PDF", "Exporter PDF sélection", "Fiche vierge",
// "WhatsApp", "Consulter / PDF A4 interne", "Imprimer A4").
// The documents package implements `ActionsDocuments` (see actionsDocuments.ts):
// the buttons are shown.
export const DOCUMENTS_ACTIFS = true;
