// Sending an edited appointment to the server, shared by the appointment book
// and the appointment finder: the payor's authorisation of the provider, the
// change itself and the warnings of its refusals.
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
