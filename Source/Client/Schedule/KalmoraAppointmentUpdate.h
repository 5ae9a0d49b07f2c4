// Sending an edited appointment to the server, shared by the appointment book
// and the appointment finder: the payor's authorisation of the provider, the
// change itself and the warnings of its refusals, and keeping what another
// desk stored while the editor was open.
#pragma once

class TKalmoraAppointment;
class TKalmoraModuleForm;

// Whether the incident's payors let the resource's provider treat it; when
// they do not, the user decides.
bool KalmoraResourceAuthorized(TKalmoraModuleForm &AForm, int IncidentID, int ResourceID);

// "UpdateAppointment" with what the editor wrote into A (AUpdateRecurrence:
// the whole series), after the provider's authorisation. False, with the
// warning shown, when the server refused or failed.
bool KalmoraSendAppointmentUpdate(TKalmoraModuleForm &AForm, const TKalmoraAppointment &A, bool AUpdateRecurrence);

// Every field an edit of A's kind sends back, as stored, in one read:
// another desk may have changed any of them since A was read. False when the
// appointment is gone.
bool KalmoraReadStoredEdit(TKalmoraModuleForm &AForm, TKalmoraAppointment &A);

// After the editor's OK: each field the user left as it opened (AOpened)
// takes what is stored now, which another desk may have changed meanwhile; a
// field he changed keeps his value.
void KalmoraKeepWhatOthersChanged(TKalmoraModuleForm &AForm, TKalmoraAppointment &A, const TKalmoraAppointment &AOpened);
