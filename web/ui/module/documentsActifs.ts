// Switch for the document buttons of the module workspace ("Aperçu",
// "Imprimer", "Exporter PDF", "Exporter PDF sélection", "Fiche vierge",
// "WhatsApp", "Consulter / PDF A4 interne", "Imprimer A4").
// They stay hidden until the documents package implements `ActionsDocuments`;
// the documents work turns this on and removes the switch.
export const DOCUMENTS_ACTIFS = false;
